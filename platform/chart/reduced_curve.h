// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The cardinal spline's course as the straight pieces a 1 px stroke draws it
// with, reduced to the points that decide its pixels. Per slice of a pixel
// column the course is kept as its first, lowest, highest and last point
// (the M4 aggregation of Jugel et al., VLDB 2014), taken on the curve
// itself, so a swing of the spline beyond the data points stays. Where many
// points share a column, a stroke of that polyline covers the pixels the
// whole curve covers with a small part of its pieces; where points lie
// pixels apart, each piece keeps a slice of its own and the polyline is the
// curve's.

#include <QPointF>
#include <QRect>
#include <QVector>

namespace kestova::chart {

// Slices per device pixel column: a column's course is kept as this many
// narrow runs, so the antialiased edges spread across the column and into
// the next as the segments' edges do. Fewer draw faster but leave the edge
// of a busy stretch beside an empty one visibly paler (4 per column: up to
// 1.3 % of the plot's pixels off by more than 32 levels).
inline constexpr int kSlicesPerPixel = 8;

// Rows crossed by all slices of a column but this many count as covered
// (see ReducedCurve): strokes in half of a column's slices, each within
// half a pixel of the column's middle, already leave at most 1/16 of the
// background beneath, a few levels.
inline constexpr int kSlicesBesideCover = kSlicesPerPixel / 2;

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

// The curve (see CardinalSpline) reduced to the polyline through each
// slice's first, lowest, highest and last point, the lowest and the highest
// in their order, each slice 1 / slicesPerUnit wide. A piece belongs to the
// slice it starts in; consecutive equal points are kept once. Points must
// ascend in x; fewer than two give an empty curve.
//
// It is drawn as it shows: the whole rows of a column that at least half of
// its slices run across (see kSlicesBesideCover) are left to Covered, one
// pixel wide rectangles to fill with the line's colour after both strokes,
// and the strokes break off where they would cross rows covered in their own
// column and in the columns on either side. Points holds the polylines one
// after another, Starts where each begins. The picture is that of the whole
// polyline stroked twice, at a fraction of the cost on a day whose every
// column the curve runs up and down.
struct ReducedCurve {
    QVector<QPointF> Points;
    QVector<int> Starts;
    QVector<QRect> Covered;
};
ReducedCurve ReduceCurve(const DevicePoints& points, double slicesPerUnit);

}  // namespace kestova::chart
