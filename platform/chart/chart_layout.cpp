#include "platform/chart/chart_layout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace kestova::chart {

namespace {

constexpr double kTickLength = 4;
constexpr double kGap = 2;

QVector<double> LabelValues(const AxisRange& range, double increment) {
    QVector<double> values;
    const double epsilon = increment * 1e-9;
    for (double step = std::ceil((range.Minimum - epsilon) / increment);; ++step) {
        const double value = step * increment;
        if (value > range.Maximum + epsilon) break;
        values.append(std::abs(value) < epsilon ? 0.0 : value);
        if (values.size() > 1000) break;  // a degenerate range never loops for long
    }
    return values;
}

int DecimalsOf(double increment) {
    return std::max(0, -static_cast<int>(std::floor(std::log10(increment) + 1e-9)));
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
    if (points.isEmpty()) return AxisRange{0, 1};
    const double* values = points.Values();
    double lowest = values[0], highest = values[0];
    for (qsizetype i = 0; i < points.size(); ++i) {
        lowest = std::min(lowest, values[i]);
        highest = std::max(highest, values[i]);
    }
    if (highest > 0) {
        const double usable = std::max(plotHeight - kTopRoom, 1.0);
        return AxisRange{0, highest * plotHeight / usable};
    }
    // Nothing above 0: the smallest value kTopRoom pixels over the bottom
    // edge, so a line of failures does not vanish under the axis.
    if (lowest >= 0) lowest = -1;
    const double usable = std::max(plotHeight - 2 * kTopRoom, 1.0);
    const double perPixel = -lowest / usable;
    return AxisRange{lowest - kTopRoom * perPixel, kTopRoom * perPixel};
}

double LabelIncrement(double range, double pixels, double labelHeight) {
    if (!(range > 0) || !std::isfinite(range)) return 1;
    const double labels = std::max(1.0, std::floor(pixels / (labelHeight * 1.5)));
    const double raw = range / labels;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double multiple : {1.0, 2.0, 5.0, 10.0})
        if (multiple * magnitude >= raw * (1 - 1e-9)) return multiple * magnitude;
    return 10 * magnitude;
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

    layout.Bottom = view.Bottom.value_or(AutomaticBottomRange(static_cast<int>(points.size())));
    layout.Left = view.Left.value_or(AutomaticLeftRange(points, plotHeight));
    if (!points.isEmpty()) {
        const double increment =
            LabelIncrement(layout.Left.Maximum - layout.Left.Minimum, plotHeight, labels.height());
        layout.LeftLabels = LabelValues(layout.Left, increment);
        layout.LeftDecimals = DecimalsOf(increment);
    }
    double labelWidth = 0;
    for (double value : layout.LeftLabels)
        labelWidth =
            std::max(labelWidth, labels.horizontalAdvance(QString::number(value, 'f', layout.LeftDecimals)));

    const double left = std::ceil(marginLeft + axisTitles.height() + kGap + labelWidth + kTickLength);
    const double right = std::floor(width - marginRight);
    layout.Plot = QRectF(left + 0.5, top + 0.5, std::max(right - left - 1, 1.0), plotHeight);
    layout.BottomLabelsTop = layout.Plot.bottom() + kTickLength;
    layout.BottomTitleBaseline = layout.BottomLabelsTop + labels.height() + kGap + axisTitles.ascent();
    layout.LeftTitleCenterX = marginLeft + axisTitles.height() / 2;
    return layout;
}

}  // namespace kestova::chart
