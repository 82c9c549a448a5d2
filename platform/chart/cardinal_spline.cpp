// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/cardinal_spline.h"

namespace kestova::chart {

// Joins each pair of neighbouring points by one cubic, all in a single open path.
QPainterPath CardinalSpline(const QVector<QPointF>& points, double tension) {
    QPainterPath path;
    const qsizetype n = points.size();
    if (n < 2) return path;
    // One element for the move and three per cubic: at most 1 + 3(n - 1) = 3n - 2.
    path.reserve(static_cast<int>(3 * n));
    path.moveTo(points[0]);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        // The clamped indices stay in range: for n = 2 they are 0, 0, 1, 1.
        const BezierSegment segment = SplineSegmentBetween(
            points[i > 0 ? i - 1 : 0], points[i], points[i + 1], points[i + 2 < n ? i + 2 : n - 1], tension);
        path.cubicTo(segment.First, segment.Second, segment.End);
    }
    return path;
}

}  // namespace kestova::chart
