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

// Keeps, of the points falling into each pixel column (x rounded down), the
// first, the lowest, the highest and the last, in their order. Points must be
// in ascending x. A curve through what is kept looks like the curve through
// all when many points share a column; see kDecimationDensity.
QVector<QPointF> DecimateByColumn(const QVector<QPointF>& points);

// Decimation is used only from this many points per pixel column on; below
// it the curve through all points is cheap enough and its shape between
// neighbouring columns still matters.
inline constexpr double kDecimationDensity = 8.0;

}  // namespace kestova::chart
