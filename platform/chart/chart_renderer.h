#pragma once
// Draws the day chart: white background, title, grid, the series' curve
// clipped at the plotting area, the axes with their labels and titles.

#include "platform/chart/chart_layout.h"

#include <QPainter>
#include <QPointF>
#include <QVector>

namespace kestova::chart {

inline const QColor kLineColor{153, 153, 255};
inline const QColor kOutlineColor{0, 0, 0};

struct RenderOptions {
    // Draws the curve through fewer points where many share a pixel column
    // (see DecimateByColumn). Off: on a noisy full day the thinned curve
    // covers its band less densely, which shows (about 18 % of the pixels
    // differ, by up to half the colour range), so the chart draws every point.
    bool Decimate = false;
};

// The device points the curve goes through: those in the bottom axis range
// and one more on either side, so a zoomed curve runs on past the edges.
QVector<QPointF> CurvePoints(const ChartLayout& layout, const QVector<ChartPoint>& points, bool decimate);

// The indices of the points whose labels the bottom axis writes.
QVector<int> WrittenBottomLabels(const ChartLayout& layout, const QVector<ChartPoint>& points,
                                 const QFont& labelFont);

void RenderChart(QPainter& painter, const ChartLayout& layout, const QVector<ChartPoint>& points,
                 const ChartTexts& texts, const ChartFonts& fonts, RenderOptions options = {});

}  // namespace kestova::chart
