// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/chart_layout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kestova::chart {

namespace {

constexpr double kTickLength = 4;
constexpr double kGap = 2;

QVector<double> LabelValues(const AxisRange& range, double increment) {
    QVector<double> values;
    const double epsilon = increment * 1e-9;
    // Divided first: the minimum less epsilon could pass the largest double.
    for (double step = std::ceil(range.Minimum / increment - 1e-9);; ++step) {
        const double value = step * increment;
        if (value > range.Maximum + epsilon) break;
        // Where the values are too large for a step of the increment to
        // change them, one label stands for all.
        if (!values.isEmpty() && value <= values.constLast()) break;
        values.append(std::abs(value) < epsilon ? 0.0 : value);
        if (values.size() > 1000) break;  // a degenerate range never loops for long
    }
    return values;
}

int DecimalsOf(double increment) {
    return std::max(0, -static_cast<int>(std::floor(std::log10(increment) + 1e-9)));
}

// The largest magnitude written out in full, and the most digits after the
// separator: beyond either a label is written with an exponent, so a value
// of 1E300 does not take 300 digits.
constexpr double kLargestInFull = 1e9;
constexpr int kMostDecimals = 6;

// A range the chart can scale by: both ends and the span between them
// finite, the span above 0. Values near the largest double otherwise give an
// infinite span, where no point has a place.
AxisRange Bounded(AxisRange range) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    constexpr double kNarrowestSpan = 1e-290;
    if (std::isnan(range.Minimum) || std::isnan(range.Maximum)) return AxisRange{};
    range.Minimum = std::clamp(range.Minimum, -kLargest, kLargest);
    range.Maximum = std::clamp(range.Maximum, -kLargest, kLargest);
    if (!(range.Maximum > range.Minimum)) {
        // An empty span grows as wide as its end's distance from 0 (at least
        // 1), towards 0, where there is room.
        const double width = std::max(std::abs(range.Minimum), 1.0);
        if (range.Minimum <= 0)
            range.Maximum = range.Minimum + width;
        else
            range.Minimum = range.Minimum - width, range.Maximum = range.Minimum + width;
    }
    // A span so narrow that a pixel's share of it is no normal double (a day
    // of subnormal values) cannot be scaled to the plot: it widens.
    if (range.Maximum - range.Minimum < kNarrowestSpan) {
        if (range.Minimum <= 0)
            range.Maximum = range.Minimum + kNarrowestSpan;
        else
            range.Minimum = range.Maximum - kNarrowestSpan;
    }
    // Ends of opposite signs, each near the largest double: the end nearer 0
    // moves, so the span is the largest double.
    if (!std::isfinite(range.Maximum - range.Minimum)) {
        if (std::abs(range.Minimum) < std::abs(range.Maximum))
            range.Minimum = range.Maximum - kLargest;
        else
            range.Maximum = range.Minimum + kLargest;
    }
    return range;
}

}  // namespace

ChartFonts DefaultChartFonts() {
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return ChartFonts{font, font, font};
}

ChartTexts DefaultChartTexts() {
    return ChartTexts{QStringLiteral("Tiempo de PING a lo largo del d\u00eda"), QStringLiteral("Hora"),
                      QStringLiteral("Time (milisegundos)")};
}

double ChartLayout::PositionAt(double x) const {
    return Bottom.Minimum + (x - Plot.left()) / Plot.width() * (Bottom.Maximum - Bottom.Minimum);
}

QString ChartLayout::LeftLabelText(double value) const {
    if (LeftExponentDigits == 0) return QString::number(value, 'f', LeftDecimals);
    return QString::number(value, 'g', LeftExponentDigits);
}

double ChartLayout::ValueAt(double y) const {
    return Left.Minimum + (Plot.bottom() - y) / Plot.height() * (Left.Maximum - Left.Minimum);
}

AxisRange AutomaticBottomRange(int pointCount) {
    if (pointCount == 0) return AxisRange{0, 1};
    // A single point stands in the middle.
    if (pointCount == 1) return AxisRange{-1, 1};
    return AxisRange{0, static_cast<double>(pointCount - 1)};
}

AxisRange AutomaticLeftRange(const ChartPoints& points, double plotHeight) {
    if (points.IsEmpty()) return AxisRange{0, 1};
    const double* values = points.Values();
    double lowest = values[0], highest = values[0];
    for (qsizetype i = 0; i < points.Size(); ++i) {
        lowest = std::min(lowest, values[i]);
        highest = std::max(highest, values[i]);
    }
    if (highest > 0) {
        const double usable = std::max(plotHeight - kTopRoom, 1.0);
        // Near the largest double the top overflows and is held at it; a
        // subnormal value keeps its own as top, not 0.
        return Bounded(AxisRange{0, highest * (plotHeight / usable)});
    }
    // Nothing above 0: the smallest value kTopRoom pixels over the bottom
    // edge, so a line of failures does not vanish under the axis.
    if (lowest >= 0) lowest = -1;
    const double usable = std::max(plotHeight - 2 * kTopRoom, 1.0);
    const double perPixel = -lowest / usable;
    return Bounded(AxisRange{lowest - kTopRoom * perPixel, kTopRoom * perPixel});
}

double LabelIncrement(double range, double pixels, double labelHeight) {
    if (!(range > 0) || !std::isfinite(range)) return 1;
    const double labels = std::max(1.0, std::floor(pixels / (labelHeight * 1.5)));
    const double raw = range / labels;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Ten times the magnitude can pass the largest double, and the
    // magnitude of a span of a few subnormals is 0: one label then.
    for (double multiple : {1.0, 2.0, 5.0, 10.0})
        if (const double increment = multiple * magnitude; increment >= raw * (1 - 1e-9))
            return std::isfinite(increment) && increment > 0 ? increment : range;
    return range;
}

ChartLayout LayoutChart(QSize size, const ChartPoints& points, const ChartView& view,
                        const ChartFonts& fonts) {
    const QFontMetricsF title(fonts.Title), labels(fonts.Labels), axisTitles(fonts.AxisTitles);
    const double width = size.width(), height = size.height();
    const double marginLeft = std::round(width * 0.04), marginRight = std::round(width * 0.03);
    const double marginTop = std::round(height * 0.04), marginBottom = std::round(height * 0.04);

    ChartLayout layout;
    layout.Chart = QRectF(0, 0, width, height);
    layout.TitleBaseline = marginTop + title.ascent();
    const double top = std::ceil(marginTop + title.height() + kGap);
    const double bottom =
        std::floor(height - marginBottom - axisTitles.height() - kGap - labels.height() - kTickLength);
    const double plotHeight = std::max(bottom - top - 1, 1.0);

    // A view zoomed or panned far enough is held to the same bounds.
    layout.Bottom = Bounded(view.Bottom.value_or(AutomaticBottomRange(static_cast<int>(points.Size()))));
    layout.Left = Bounded(view.Left.value_or(AutomaticLeftRange(points, plotHeight)));
    if (!points.IsEmpty()) {
        const double increment =
            LabelIncrement(layout.Left.Maximum - layout.Left.Minimum, plotHeight, labels.height());
        layout.LeftLabels = LabelValues(layout.Left, increment);
        const double largest = std::max(std::abs(layout.Left.Minimum), std::abs(layout.Left.Maximum));
        const int decimals = DecimalsOf(increment);
        if (largest < kLargestInFull && decimals <= kMostDecimals) {
            layout.LeftDecimals = decimals;
        } else {
            // As many significant digits as tell the labels apart.
            const int digits =
                static_cast<int>(std::floor(std::log10(largest)) - std::floor(std::log10(increment)));
            layout.LeftExponentDigits = std::clamp(digits + 1, 1, 17);
        }
    }
    double labelWidth = 0;
    for (double value : layout.LeftLabels)
        labelWidth = std::max(labelWidth, labels.horizontalAdvance(layout.LeftLabelText(value)));

    const double left = std::ceil(marginLeft + axisTitles.height() + kGap + labelWidth + kTickLength);
    const double right = std::floor(width - marginRight);
    layout.Plot = QRectF(left + 0.5, top + 0.5, std::max(right - left - 1, 1.0), plotHeight);
    layout.BottomLabelsTop = layout.Plot.bottom() + kTickLength;
    layout.BottomTitleBaseline = layout.BottomLabelsTop + labels.height() + kGap + axisTitles.ascent();
    layout.LeftTitleCenterX = marginLeft + axisTitles.height() / 2;
    return layout;
}

}  // namespace kestova::chart
