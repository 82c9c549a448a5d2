#pragma once
// The curve of the line series: a cardinal spline through every point, as
// GDI+ draws one. Each segment from P[i] to P[i+1] is a cubic Bezier whose
// control points follow the chord of the neighbouring points:
//   C1 = P[i]   + (P[i+1] - P[i-1]) * tension / 3
//   C2 = P[i+1] - (P[i+2] - P[i])   * tension / 3
// with the end points standing in for their missing neighbours. At tension
// 0.5 this is the Catmull-Rom spline.

#include <QPainterPath>
#include <QPointF>
#include <QVector>

#include <cmath>
#include <utility>

namespace kestova::chart {

inline constexpr double kSeriesTension = 0.5;

// An empty path for fewer than two points: a curve needs two.
QPainterPath CardinalSpline(const QVector<QPointF>& points, double tension = kSeriesTension);

// The straight pieces Qt's raster engine strokes that path with under a
// cosmetic pen, as one polyline from the first point to the last: each
// segment halved up to six times, until both its control points lie within
// a quarter of its chord's length (across plus along) from the chord.
// The points themselves for fewer than two.
QVector<QPointF> CardinalSplinePolyline(const QVector<QPointF>& points, double tension = kSeriesTension);

// The control points of segment i, from points[i] to points[i + 1]; the
// path above is made of these. i must be below points.size() - 1.
struct BezierSegment {
    QPointF Start, First, Second, End;
};
// The segment from start to end between its neighbours before and after.
// Inline: a full day's dense curve asks for 86,400 of them.
inline BezierSegment SplineSegmentBetween(QPointF before, QPointF start, QPointF end, QPointF after,
                                          double tension = kSeriesTension) {
    const double factor = tension / 3.0;
    return {start, start + (end - before) * factor, end - (after - start) * factor, end};
}

inline BezierSegment SplineSegment(const QVector<QPointF>& points, qsizetype i,
                                   double tension = kSeriesTension) {
    const qsizetype n = points.size();
    const QPointF* data = points.constData();
    return SplineSegmentBetween(data[i > 0 ? i - 1 : 0], data[i], data[i + 1],
                                data[i + 2 < n ? i + 2 : n - 1], tension);
}

// Whether the raster engine's cosmetic stroker takes the segment for a
// straight piece: both control points within a quarter of the chord's
// length (across plus along) from the chord, measured from the segment's
// end as it measures. A steep segment a hundredth of a pixel wide passes.
inline bool IsStraightEnough(const BezierSegment& s) {
    const double dx = s.Start.x() - s.End.x(), dy = s.Start.y() - s.End.y();
    const double length = 0.25 * (std::abs(dx) + std::abs(dy));
    const auto across = [&](QPointF control) {
        return std::abs(dx * (s.End.y() - control.y()) - dy * (s.End.x() - control.x()));
    };
    return across(s.First) < length && across(s.Second) < length;
}

// The segment's halves at t = 1/2 (de Casteljau).
inline std::pair<BezierSegment, BezierSegment> Halves(const BezierSegment& s) {
    const QPointF a = (s.Start + s.First) * 0.5, b = (s.First + s.Second) * 0.5, c = (s.Second + s.End) * 0.5;
    const QPointF d = (a + b) * 0.5, e = (b + c) * 0.5, middle = (d + e) * 0.5;
    return {{s.Start, a, d, middle}, {middle, e, c, s.End}};
}

}  // namespace kestova::chart
