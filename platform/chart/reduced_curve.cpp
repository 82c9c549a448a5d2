#include "platform/chart/reduced_curve.h"

#include "platform/chart/cardinal_spline.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kestova::chart {

namespace {

// Whether a 1 px stroke of the segment is its chord: both control points
// within a quarter of the chord's length (across plus along) from it, the
// flatness Qt's stroker asks of a piece before drawing it straight. A steep
// segment a hundredth of a pixel wide passes: its swing along the chord
// never shows, and must not show here either.
bool DrawnStraight(const BezierSegment& s) {
    const double dx = s.Start.x() - s.End.x(), dy = s.Start.y() - s.End.y();
    const double length = 0.25 * (std::abs(dx) + std::abs(dy));
    const auto across = [&](QPointF control) {
        return std::abs(dx * (s.End.y() - control.y()) - dy * (s.End.x() - control.x()));
    };
    return across(s.First) < length && across(s.Second) < length;
}

// The segment's halves at t = 1/2 (de Casteljau).
std::pair<BezierSegment, BezierSegment> Halves(const BezierSegment& s) {
    const QPointF a = (s.Start + s.First) * 0.5, b = (s.First + s.Second) * 0.5, c = (s.Second + s.End) * 0.5;
    const QPointF d = (a + b) * 0.5, e = (b + c) * 0.5, middle = (d + e) * 0.5;
    return {{s.Start, a, d, middle}, {middle, e, c, s.End}};
}

// The ends of the straight pieces the segment is drawn with, after its
// start, in order: halved until each piece is straight, at most six times.
template <typename Add>
void AddPieces(const BezierSegment& segment, int halvings, const Add& add) {
    if (halvings == 0 || DrawnStraight(segment)) {
        add(segment.End);
        return;
    }
    const auto [first, second] = Halves(segment);
    AddPieces(first, halvings - 1, add);
    AddPieces(second, halvings - 1, add);
}

// One slice's course as it comes: its entry, its lowest and highest point
// on the screen (the largest and the smallest y), which of them came first,
// and where it is now.
class Slice {
public:
    void Begin(QPointF entry) {
        entry_ = lowest_ = highest_ = last_ = entry;
        lowestFirst_ = false;
    }
    void Add(QPointF point) {
        if (point.y() > lowest_.y()) lowest_ = point, lowestFirst_ = false;
        if (point.y() < highest_.y()) highest_ = point, lowestFirst_ = true;
        last_ = point;
    }
    // lowestFirst_ says the lowest point was found before the highest one:
    // the last one set is the later.
    void AppendTo(std::vector<QPointF>& polyline) const {
        Keep(entry_, polyline);
        Keep(lowestFirst_ ? lowest_ : highest_, polyline);
        Keep(lowestFirst_ ? highest_ : lowest_, polyline);
        Keep(last_, polyline);
    }

private:
    static void Keep(QPointF point, std::vector<QPointF>& polyline) {
        if (polyline.empty() || polyline.back() != point) polyline.push_back(point);
    }
    QPointF entry_, lowest_, highest_, last_;
    bool lowestFirst_ = false;
};

template <typename Source>
QVector<QPointF> PolylineOf(const Source& points, double slicesPerUnit) {
    const qsizetype n = points.size();
    std::vector<QPointF> polyline;
    polyline.reserve(static_cast<size_t>(n / 4 + 16));
    Slice slice;
    QPointF last = points[0];  // where the next piece starts
    slice.Begin(last);
    double sliceIndex = std::floor(last.x() * slicesPerUnit);
    // A piece belongs to the slice it starts in: on a dense day a few
    // hundredths of a pixel wide, it hardly reaches into the next.
    const auto addPiece = [&](QPointF end) {
        const double at = last.x() * slicesPerUnit;
        // Compared before flooring: nearly every piece starts in the slice
        // of the one before.
        if (!(at >= sliceIndex && at < sliceIndex + 1)) {
            slice.AppendTo(polyline);
            slice.Begin(last);
            sliceIndex = std::floor(at);
        }
        slice.Add(end);
        last = end;
    };
    QPointF before = points[0], start = points[0], end = points[1];
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF after = points[std::min(i + 2, n - 1)];
        const BezierSegment segment = SplineSegmentBetween(before, start, end, after);
        // A segment narrower than a slice whose control points lie between
        // its ends' heights stays between them too, so only its end counts.
        // Nearly every segment of a dense day is one.
        const double low = std::min(start.y(), end.y()), high = std::max(start.y(), end.y());
        if ((end.x() - start.x()) * slicesPerUnit < 1 &&
            std::min(segment.First.y(), segment.Second.y()) >= low &&
            std::max(segment.First.y(), segment.Second.y()) <= high)
            addPiece(end);
        else
            AddPieces(segment, 6, addPiece);
        before = start, start = end, end = after;
    }
    slice.AppendTo(polyline);
    return QVector<QPointF>(polyline.begin(), polyline.end());
}

}  // namespace

QVector<QPointF> ReducedCurvePolyline(const QVector<QPointF>& points, double slicesPerUnit) {
    if (points.size() < 2) return points;
    return PolylineOf(points, slicesPerUnit);
}

QVector<QPointF> ReducedCurvePolyline(const DevicePoints& points, double slicesPerUnit) {
    if (points.size() < 2) {
        QVector<QPointF> polyline;
        if (points.size() == 1) polyline.append(points[0]);
        return polyline;
    }
    return PolylineOf(points, slicesPerUnit);
}

}  // namespace kestova::chart
