// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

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

namespace kestova::chart {

inline constexpr double kSeriesTension = 0.5;

// An empty path for fewer than two points: a curve needs two.
QPainterPath CardinalSpline(const QVector<QPointF>& points, double tension = kSeriesTension);

// The control points of one segment of the curve.
struct BezierSegment {
    QPointF Start, First, Second, End;
};
// The segment from start to end between its neighbours before and after.
// Inline: a full day's reduced curve asks for 86,400 of them.
inline BezierSegment SplineSegmentBetween(QPointF before, QPointF start, QPointF end, QPointF after,
                                          double tension = kSeriesTension) {
    const double factor = tension / 3.0;
    return {start, start + (end - before) * factor, end - (after - start) * factor, end};
}

}  // namespace kestova::chart
