// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the parts of the day chart go for a given size and set of points:
// the plotting area inside the margins, the ranges of both axes and the
// values of the left axis labels. Pure computation; drawing is elsewhere.

#include "platform/chart/chart_points.h"
#include "platform/chart/chart_types.h"

#include <QFont>
#include <QRectF>
#include <QSize>
#include <QVector>
#include <optional>

namespace kestova::chart {

struct ChartFonts {
    QFont Title;
    QFont Labels;
    QFont AxisTitles;
};

ChartFonts DefaultChartFonts();

// The program's own title and axis titles: "Tiempo de PING a lo largo del
// día", "Hora" and "Time (milisegundos)".
ChartTexts DefaultChartTexts();

// The room left above the largest value on the left axis, in pixels.
inline constexpr double kTopRoom = 10.0;

struct ChartLayout {
    QRectF Chart;  // the whole chart
    // The plotting area. Its edges lie on pixel centres, so the axis lines
    // drawn along them are crisp and a curve clipped to ClipArea() reaches
    // into the edge pixels.
    QRectF Plot;
    AxisRange Bottom;
    AxisRange Left;
    QVector<double> LeftLabels;  // values, ascending
    int LeftDecimals = 0;        // digits after the separator in those labels
    // Significant digits of labels written with an exponent, for values too
    // large or too small to write out; 0 where they are written out.
    int LeftExponentDigits = 0;
    double TitleBaseline = 0;
    double BottomLabelsTop = 0;
    double BottomTitleBaseline = 0;
    double LeftTitleCenterX = 0;

    // Inline: the curve asks for every point of a day.
    double XOf(double position) const {
        return Plot.left() + (position - Bottom.Minimum) / (Bottom.Maximum - Bottom.Minimum) * Plot.width();
    }
    double YOf(double value) const {
        return Plot.bottom() - (value - Left.Minimum) / (Left.Maximum - Left.Minimum) * Plot.height();
    }
    QString LeftLabelText(double value) const;
    double PositionAt(double x) const;
    double ValueAt(double y) const;
    // The plotting area with its edge pixels whole.
    QRectF ClipArea() const { return Plot.adjusted(-0.5, -0.5, 0.5, 0.5); }
};

// The automatic ranges: the bottom axis from the first point's position to
// the last one's; the left one from 0 with the largest value kTopRoom pixels
// under the plot's top edge. A day whose largest value is 0 or less has 0
// kTopRoom pixels under the top and its smallest value (-1 when that is 0
// too) kTopRoom pixels over the bottom edge, so its drops still show. Both
// stay within the doubles, the span between their ends too.
AxisRange AutomaticBottomRange(int pointCount);
AxisRange AutomaticLeftRange(const ChartPoints& points, double plotHeight);

// The spacing of the left axis labels: 1, 2 or 5 times a power of ten, the
// smallest that leaves each label its height and half again.
double LabelIncrement(double range, double pixels, double labelHeight);

ChartLayout LayoutChart(QSize size, const ChartPoints& points, const ChartView& view,
                        const ChartFonts& fonts);

}  // namespace kestova::chart
