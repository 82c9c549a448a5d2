#include "platform/chart/dense_curve.h"

#include "platform/chart/cardinal_spline.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kestova::chart {

namespace {

// The ends of the straight pieces the stroke draws the segment with, after
// its start, in order. A steep segment a hundredth of a pixel wide counts as
// straight, so its overshoot along the chord never shows, and must not show
// here either.
template <typename Visit>
void Flatten(const BezierSegment& segment, int depth, const Visit& visit) {
    if (depth == 0 || IsStraightEnough(segment)) {
        visit(segment.End);
        return;
    }
    const auto [first, second] = Halves(segment);
    Flatten(first, depth - 1, visit);
    Flatten(second, depth - 1, visit);
}

constexpr int kFlatteningDepth = 10;

// Of the straight pieces through one slice (as a polyline, its entry first),
// keeps the entry, the exit, the highest and the lowest point each with its
// neighbours, and the ends of the steepest piece, in their order. These keep
// the long steep pieces where they are: joined straight to the entry, a drop
// would slant across the slice and move its antialiased edge.
void AppendSlice(const std::vector<QPointF>& slice, QVector<QPointF>& polyline) {
    const qsizetype last = static_cast<qsizetype>(slice.size()) - 1;
    qsizetype highest = 0, lowest = 0, steepest = 1;
    // The values alongside their indices: the loop need not load them back.
    double highestY = slice[0].y(), lowestY = highestY, previousY = highestY, steepestRise = 0;
    for (qsizetype i = 1; i <= last; ++i) {
        const double y = slice[i].y();
        if (y < highestY) highestY = y, highest = i;
        if (y > lowestY) lowestY = y, lowest = i;
        if (const double rise = std::abs(y - previousY); rise > steepestRise)
            steepestRise = rise, steepest = i;
        previousY = y;
    }
    // The groups [before, after] in the order of their starts; an index at or
    // before the last one appended is there already.
    struct Group {
        qsizetype Before, After;
    };
    Group groups[3] = {{highest - 1, highest + 1}, {lowest - 1, lowest + 1}, {steepest - 1, steepest}};
    const auto order = [&](int a, int b) {
        if (groups[a].Before > groups[b].Before) std::swap(groups[a], groups[b]);
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    qsizetype appended = -1;
    const auto keep = [&](qsizetype index) {
        if (index <= appended || index < 0 || index > last) return;
        appended = index;
        if (polyline.isEmpty() || polyline.back() != slice[index]) polyline.append(slice[index]);
    };
    keep(0);
    for (const Group& group : groups)
        for (qsizetype index = group.Before; index <= group.After; ++index) keep(index);
    keep(last);
}

template <typename Points>
QVector<QPointF> PolylineOf(const Points& points, int slicesPerPixel) {
    const qsizetype n = points.size();
    QVector<QPointF> polyline;
    polyline.reserve(n / 4 + 16);
    // Reused from slice to slice: a day has thousands of them.
    std::vector<QPointF> slice;
    slice.reserve(64);
    slice.push_back(points[0]);
    const auto sliceOf = [&](QPointF point) { return std::floor(point.x() * slicesPerPixel); };
    double currentSlice = sliceOf(points[0]);
    // The segments SplineSegment makes, each point worked out once:
    // the window holds points i - 1 to i + 2, the ends standing in for their
    // missing neighbours.
    QPointF before = points[0], start = points[0], end = points[1], after = points[n > 2 ? 2 : 1];
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (i > 0) {
            before = start, start = end, end = after;
            after = i + 2 < n ? points[i + 2] : after;
        }
        const BezierSegment segment = SplineSegmentBetween(before, start, end, after);
        // A segment belongs to the slice it starts in: at a few hundredths of
        // a pixel wide it hardly reaches into the next. The slice is the same
        // while x * slicesPerPixel stays in [currentSlice, currentSlice + 1),
        // which is compared first: flooring 86,400 starts costs more than
        // the rest of the loop.
        const double at = segment.Start.x() * slicesPerPixel;
        if (!(at >= currentSlice && at < currentSlice + 1)) {
            AppendSlice(slice, polyline);
            slice.clear();
            slice.push_back(segment.Start);
            currentSlice = std::floor(at);
        }
        Flatten(segment, kFlatteningDepth, [&](QPointF point) { slice.push_back(point); });
    }
    AppendSlice(slice, polyline);
    return polyline;
}

}  // namespace

QVector<QPointF> DenseCurvePolyline(const QVector<QPointF>& points, int slicesPerPixel) {
    if (points.size() < 2) return points;
    return PolylineOf(points, slicesPerPixel);
}

QVector<QPointF> DenseCurvePolyline(const DevicePoints& points, int slicesPerPixel) {
    if (points.size() < 2) {
        QVector<QPointF> polyline;
        if (points.size() == 1) polyline.append(points[0]);
        return polyline;
    }
    return PolylineOf(points, slicesPerPixel);
}

}  // namespace kestova::chart
