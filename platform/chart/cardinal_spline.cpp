#include "platform/chart/cardinal_spline.h"

#include <cmath>

namespace kestova::chart {

namespace {

// Measured from the segment's end, as the raster engine measures.
bool IsStraightEnough(const BezierSegment& s) {
    const double dx = s.Start.x() - s.End.x(), dy = s.Start.y() - s.End.y();
    const double length = 0.25 * (std::abs(dx) + std::abs(dy));
    const auto across = [&](QPointF control) {
        return std::abs(dx * (s.End.y() - control.y()) - dy * (s.End.x() - control.x()));
    };
    return across(s.First) < length && across(s.Second) < length;
}

void AppendPieces(const BezierSegment& s, int halvings, QVector<QPointF>& polyline) {
    if (halvings == 0 || IsStraightEnough(s)) {
        polyline.append(s.End);
        return;
    }
    // De Casteljau at t = 1/2.
    const QPointF a = (s.Start + s.First) * 0.5, b = (s.First + s.Second) * 0.5, c = (s.Second + s.End) * 0.5;
    const QPointF d = (a + b) * 0.5, e = (b + c) * 0.5, middle = (d + e) * 0.5;
    AppendPieces({s.Start, a, d, middle}, halvings - 1, polyline);
    AppendPieces({middle, e, c, s.End}, halvings - 1, polyline);
}

}  // namespace

QVector<QPointF> CardinalSplinePolyline(const QVector<QPointF>& points, double tension) {
    const qsizetype n = points.size();
    if (n < 2) return points;
    QVector<QPointF> polyline;
    polyline.reserve(4 * n);
    polyline.append(points[0]);
    for (qsizetype i = 0; i + 1 < n; ++i) AppendPieces(SplineSegment(points, i, tension), 6, polyline);
    return polyline;
}

QPainterPath CardinalSpline(const QVector<QPointF>& points, double tension) {
    QPainterPath path;
    const qsizetype n = points.size();
    if (n < 2) return path;
    path.reserve(static_cast<int>(3 * n));
    path.moveTo(points[0]);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const BezierSegment segment = SplineSegment(points, i, tension);
        path.cubicTo(segment.First, segment.Second, segment.End);
    }
    return path;
}

}  // namespace kestova::chart
