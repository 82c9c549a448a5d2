// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Draws the day chart: white background, title, grid, the series' curve
// clipped at the plotting area, the axes with their labels and titles.

#include "platform/chart/chart_layout.h"
#include "platform/chart/chart_points.h"
#include "platform/chart/reduced_curve.h"

#include <QPainter>
#include <QPointF>
#include <QVector>

namespace kestova::chart {

inline const QColor kLineColor{153, 153, 255};
inline const QColor kOutlineColor{0, 0, 0};

struct RenderOptions {
    // Strokes every segment of the curve as a Bezier, instead of the
    // course reduced per slice of a pixel column (see reduced_curve.h). Slow
    // for a full day: the picture the fast drawing is measured against.
    bool EverySegment = false;
};

// The device points the curve goes through: those in the bottom axis range
// and one more on either side, so a zoomed curve runs on past the edges.
QVector<QPointF> CurvePoints(const ChartLayout& layout, const ChartPoints& points);
// The same points, worked out as they are asked for.
DevicePoints CurveDevicePoints(const ChartLayout& layout, const ChartPoints& points);

QVector<int> WrittenBottomLabels(const ChartLayout& layout, const ChartPoints& points,
                                 const QFont& labelFont);

void RenderChart(QPainter& painter, const ChartLayout& layout, const ChartPoints& points,
                 const ChartTexts& texts, const ChartFonts& fonts, RenderOptions options = {});

// The chart laid out at `size` with the default fonts and drawn into a new
// image of that size on white: the picture the chart is saved as. Null when
// the image cannot be had (an empty size, or no memory for it).
QImage RenderChartPicture(QSize size, const ChartPoints& points, const ChartView& view,
                          const ChartTexts& texts);

}  // namespace kestova::chart
