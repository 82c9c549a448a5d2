#include "platform/chart/cardinal_spline.h"

namespace kestova::chart {

namespace {

void AppendPieces(const BezierSegment& s, int halvings, QVector<QPointF>& polyline) {
    if (halvings == 0 || IsStraightEnough(s)) {
        polyline.append(s.End);
        return;
    }
    const auto [first, second] = Halves(s);
    AppendPieces(first, halvings - 1, polyline);
    AppendPieces(second, halvings - 1, polyline);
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
