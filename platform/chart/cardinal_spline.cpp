#include "platform/chart/cardinal_spline.h"

#include <cmath>

namespace kestova::chart {

QPainterPath CardinalSpline(const QVector<QPointF>& points, double tension) {
    QPainterPath path;
    const qsizetype n = points.size();
    if (n < 2) return path;
    const double factor = tension / 3.0;
    path.reserve(static_cast<int>(3 * n));
    path.moveTo(points[0]);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF& before = points[i > 0 ? i - 1 : 0];
        const QPointF& start = points[i];
        const QPointF& end = points[i + 1];
        const QPointF& after = points[i + 2 < n ? i + 2 : n - 1];
        path.cubicTo(start + (end - before) * factor, end - (after - start) * factor, end);
    }
    return path;
}

QVector<QPointF> DecimateByColumn(const QVector<QPointF>& points) {
    QVector<QPointF> kept;
    const qsizetype n = points.size();
    kept.reserve(std::min<qsizetype>(n, 4 * 4096));
    qsizetype first = 0;
    while (first < n) {
        const double column = std::floor(points[first].x());
        qsizetype last = first, lowest = first, highest = first;
        while (last + 1 < n && std::floor(points[last + 1].x()) == column) {
            ++last;
            if (points[last].y() < points[lowest].y()) lowest = last;
            if (points[last].y() > points[highest].y()) highest = last;
        }
        // The four in index order, each once.
        qsizetype chosen[4] = {first, std::min(lowest, highest), std::max(lowest, highest), last};
        qsizetype previous = -1;
        for (qsizetype index : chosen) {
            if (index == previous) continue;
            kept.append(points[index]);
            previous = index;
        }
        first = last + 1;
    }
    return kept;
}

}  // namespace kestova::chart
