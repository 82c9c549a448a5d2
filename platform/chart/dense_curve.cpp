#include "platform/chart/dense_curve.h"

#include "platform/chart/cardinal_spline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace kestova::chart {

namespace {

// Whether the stroke takes the segment for a straight line: both control
// points within about a quarter pixel of the chord (measured across it, as
// Qt's cosmetic stroker measures before it splits a curve). A steep segment
// a hundredth of a pixel wide passes, so its overshoot along the chord never
// shows, and must not show here either.
bool IsFlat(const BezierSegment& s) {
    const double dx = s.End.x() - s.Start.x(), dy = s.End.y() - s.Start.y();
    const double tolerance = 0.25 * (std::abs(dx) + std::abs(dy));
    const auto across = [&](QPointF control) {
        return std::abs(dx * (s.Start.y() - control.y()) - dy * (s.Start.x() - control.x()));
    };
    return across(s.First) < tolerance && across(s.Second) < tolerance;
}

// Halves at t = 1/2 (de Casteljau).
std::pair<BezierSegment, BezierSegment> Split(const BezierSegment& s) {
    const QPointF a = (s.Start + s.First) / 2, b = (s.First + s.Second) / 2, c = (s.Second + s.End) / 2;
    const QPointF d = (a + b) / 2, e = (b + c) / 2, middle = (d + e) / 2;
    return {{s.Start, a, d, middle}, {middle, e, c, s.End}};
}

// The ends of the straight pieces the stroke draws the segment with, after
// its start, in order.
template <typename Visit>
void Flatten(const BezierSegment& segment, int depth, const Visit& visit) {
    if (depth == 0 || IsFlat(segment)) {
        visit(segment.End);
        return;
    }
    const auto [first, second] = Split(segment);
    Flatten(first, depth - 1, visit);
    Flatten(second, depth - 1, visit);
}

constexpr int kFlatteningDepth = 10;

// Of the straight pieces through one slice (as a polyline, its entry first),
// keeps the entry, the exit, the highest and the lowest point each with its
// neighbours, and the ends of the steepest piece, in their order. These keep
// the long steep pieces where they are: joined straight to the entry, a drop
// would slant across the slice and move its antialiased edge.
void AppendSlice(const QVector<QPointF>& slice, QVector<QPointF>& polyline) {
    const qsizetype last = slice.size() - 1;
    qsizetype highest = 0, lowest = 0, steepest = 1;
    double steepestRise = 0;
    for (qsizetype i = 1; i <= last; ++i) {
        if (slice[i].y() < slice[highest].y()) highest = i;
        if (slice[i].y() > slice[lowest].y()) lowest = i;
        if (const double rise = std::abs(slice[i].y() - slice[i - 1].y()); rise > steepestRise) {
            steepestRise = rise;
            steepest = i;
        }
    }
    qsizetype kept[10] = {0,      highest - 1, highest,      highest + 1, lowest - 1,
                          lowest, lowest + 1,  steepest - 1, steepest,    last};
    std::sort(std::begin(kept), std::end(kept));
    for (qsizetype index : kept) {
        if (index < 0 || index > last) continue;
        if (polyline.isEmpty() || polyline.back() != slice[index]) polyline.append(slice[index]);
    }
}

}  // namespace

QVector<QPointF> DenseCurvePolyline(const QVector<QPointF>& points, int slicesPerPixel) {
    const qsizetype n = points.size();
    if (n < 2) return points;
    QVector<QPointF> polyline;
    polyline.reserve(n / 4 + 16);
    // Reused from slice to slice: a day has thousands of them.
    QVector<QPointF> slice;
    slice.reserve(64);
    slice.append(points[0]);
    const auto sliceOf = [&](QPointF point) { return std::floor(point.x() * slicesPerPixel); };
    double currentSlice = sliceOf(points[0]);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const BezierSegment segment = SplineSegment(points, i);
        // A segment belongs to the slice it starts in: at a few hundredths of
        // a pixel wide it hardly reaches into the next.
        if (const double start = sliceOf(segment.Start); start != currentSlice) {
            AppendSlice(slice, polyline);
            slice.resize(0);
            slice.append(segment.Start);
            currentSlice = start;
        }
        Flatten(segment, kFlatteningDepth, [&](QPointF point) { slice.append(point); });
    }
    AppendSlice(slice, polyline);
    return polyline;
}

}  // namespace kestova::chart
