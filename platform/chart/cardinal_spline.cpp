#include "platform/chart/cardinal_spline.h"

namespace kestova::chart {

BezierSegment SplineSegment(const QVector<QPointF>& points, qsizetype i, double tension) {
    const qsizetype n = points.size();
    const double factor = tension / 3.0;
    const QPointF& before = points[i > 0 ? i - 1 : 0];
    const QPointF& start = points[i];
    const QPointF& end = points[i + 1];
    const QPointF& after = points[i + 2 < n ? i + 2 : n - 1];
    return {start, start + (end - before) * factor, end - (after - start) * factor, end};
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
