#pragma once
// The cardinal spline through many points per pixel column, reduced to what
// a 1 px stroke of it can show. Where dozens of segments share a column,
// their strokes merge into one run from the curve's highest to its lowest
// point there; the polyline through each narrow slice's extremes covers the
// same pixels with a small part of the pieces.

#include "platform/chart/chart_types.h"

#include <QPointF>
#include <QVector>

namespace kestova::chart {

// From this many points per pixel column on the chart strokes the curve
// through DenseCurvePolyline; below it every segment is drawn as a Bezier,
// since the shape of each between columns still shows.
inline constexpr double kDenseCurveDensity = 3.0;

// Slices per pixel column: a column's course is kept as this many narrow
// runs, so the antialiased edges spread across the column as the segments'
// edges do.
inline constexpr int kSlicesPerPixel = 4;

// The polyline that the curve (see CardinalSpline) traces through each slice
// of 1 / slicesPerPixel pixels: where it enters, its highest and lowest point
// in their order (on the curve, overshoot between points included), where it
// leaves. Consecutive equal points are kept once. Points must ascend in x;
// fewer than two give the points themselves.
QVector<QPointF> DenseCurvePolyline(const QVector<QPointF>& points, int slicesPerPixel = kSlicesPerPixel);

// The device points of a run of the series' points, worked out as they are
// asked for: a full day need not be copied into 86,400 device points first.
struct DevicePoints {
    const double* Values = nullptr;  // the run's first value
    qsizetype Count = 0;
    double FirstIndex = 0;  // the first point's index in the series
    double Left = 0, BottomMinimum = 0, XScale = 0;
    double Bottom = 0, LeftMinimum = 0, YScale = 0;

    qsizetype size() const { return Count; }
    QPointF operator[](qsizetype i) const {
        return QPointF(Left + (FirstIndex + i - BottomMinimum) * XScale,
                       Bottom - (Values[i] - LeftMinimum) * YScale);
    }
};

QVector<QPointF> DenseCurvePolyline(const DevicePoints& points, int slicesPerPixel = kSlicesPerPixel);

}  // namespace kestova::chart
