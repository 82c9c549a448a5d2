// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/chart_renderer.h"

#include "platform/chart/cardinal_spline.h"
#include "platform/chart/label_layout.h"
#include "platform/chart/reduced_curve.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace kestova::chart {

namespace {

// Qt strokes a cosmetic pen of 1 pixel along its fast path; any other width,
// or a scaled painter, makes a full day's curve take seconds.
QPen HairlinePen(const QColor& color, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(color, 1, style);
    pen.setCosmetic(true);
    return pen;
}

// The visible range of point indices, one more on either side.
std::pair<int, int> IndexRange(const ChartLayout& layout, int count, int extra) {
    const double first = std::max(0.0, std::ceil(layout.Bottom.Minimum) - extra);
    const double last = std::min(count - 1.0, std::floor(layout.Bottom.Maximum) + extra);
    return {static_cast<int>(first), static_cast<int>(last)};
}

// The width of a label's text. Measuring is most of what laying out the
// labels costs (a day has 1,440 different ones), and the chart is drawn again
// on every repaint and every export with mostly the same labels, so widths
// are remembered per font, up to a bound.
double LabelWidth(const QFont& font, const QString& text) {
    struct Widths {
        QFont font;
        QHash<QString, double> byText;
    };
    thread_local Widths widths;
    if (widths.font != font || widths.byText.size() > 20000) widths = Widths{font, {}};
    auto found = widths.byText.constFind(text);
    if (found == widths.byText.constEnd())
        found = widths.byText.insert(text, QFontMetricsF(font).horizontalAdvance(text));
    return *found;
}

// Device pixels per unit of the painter's coordinates: 2 on a screen scaled
// by 2, where the lines are drawn in device pixels like the text.
double DeviceScale(const QPainter& painter) {
    const double scale = painter.deviceTransform().m11();
    return scale > 0 ? scale : 1;
}

// The centre of the device pixel a coordinate falls in, where a 1 px line
// is crisp.
double PixelCenter(double coordinate, double scale) {
    return (std::floor(coordinate * scale) + 0.5) / scale;
}

void DrawGrid(QPainter& painter, const ChartLayout& layout, const QVector<double>& bottomXs) {
    const double scale = DeviceScale(painter);
    painter.setPen(HairlinePen(QColor(192, 192, 192), Qt::DotLine));
    const QRectF& plot = layout.Plot;
    for (double value : layout.LeftLabels) {
        const double y = PixelCenter(layout.YOf(value), scale);
        if (y > plot.top() && y < plot.bottom())
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    for (double x : bottomXs)
        if (x > plot.left() && x < plot.right())
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
}

void DrawCurve(QPainter& painter, const ChartLayout& layout, const ChartPoints& points,
               RenderOptions options) {
    DevicePoints device = CurveDevicePoints(layout, points);
    if (device.size() < 2) return;
    painter.save();
    painter.setClipRect(layout.ClipArea());
    painter.setBrush(Qt::NoBrush);
    // The outline first, then the line along the same course.
    if (options.EverySegment) {
        const QPainterPath curve = CardinalSpline(CurvePoints(layout, points));
        for (const QColor& color : {kOutlineColor, kLineColor}) {
            painter.setPen(HairlinePen(color));
            painter.drawPath(curve);
        }
    } else {
        // Reduced in device pixels, whose columns the slices divide, and
        // drawn there.
        const double scale = DeviceScale(painter);
        device.Left *= scale, device.XScale *= scale;
        device.Bottom *= scale, device.YScale *= scale;
        const ReducedCurve course = ReduceCurve(device, kSlicesPerPixel);
        painter.scale(1 / scale, 1 / scale);
        for (const QColor& color : {kOutlineColor, kLineColor}) {
            painter.setPen(HairlinePen(color));
            for (qsizetype i = 0; i < course.Starts.size(); ++i) {
                const int start = course.Starts[i];
                const int end = i + 1 < course.Starts.size() ? course.Starts[i + 1]
                                                             : static_cast<int>(course.Points.size());
                painter.drawPolyline(course.Points.constData() + start, end - start);
            }
        }
        for (const QRect& rows : course.Covered) painter.fillRect(rows, kLineColor);
    }
    painter.restore();
}

void DrawLeftAxis(QPainter& painter, const ChartLayout& layout, const QFont& font) {
    const double scale = DeviceScale(painter);
    const QFontMetricsF metrics(font);
    const QRectF& plot = layout.Plot;
    painter.setFont(font);
    for (double value : layout.LeftLabels) {
        const double y = PixelCenter(layout.YOf(value), scale);
        if (y < plot.top() - 0.5 || y > plot.bottom() + 0.5) continue;
        painter.setPen(HairlinePen(Qt::black));
        painter.drawLine(QPointF(plot.left() - 4, y), QPointF(plot.left(), y));
        const QString text = layout.LeftLabelText(value);
        const double x = plot.left() - 6 - metrics.horizontalAdvance(text);
        painter.drawText(QPointF(x, y + (metrics.ascent() - metrics.descent()) / 2), text);
    }
}

void DrawTitles(QPainter& painter, const ChartLayout& layout, const ChartTexts& texts,
                const ChartFonts& fonts) {
    painter.setPen(Qt::black);
    painter.setFont(fonts.Title);
    const QFontMetricsF title(fonts.Title);
    painter.drawText(
        QPointF((layout.Chart.width() - title.horizontalAdvance(texts.Title)) / 2, layout.TitleBaseline),
        texts.Title);

    const QFontMetricsF axis(fonts.AxisTitles);
    painter.setFont(fonts.AxisTitles);
    const QRectF& plot = layout.Plot;
    painter.drawText(QPointF(plot.center().x() - axis.horizontalAdvance(texts.BottomTitle) / 2,
                             layout.BottomTitleBaseline),
                     texts.BottomTitle);
    painter.save();
    painter.translate(layout.LeftTitleCenterX, plot.center().y());
    painter.rotate(-90);
    painter.drawText(
        QPointF(-axis.horizontalAdvance(texts.LeftTitle) / 2, (axis.ascent() - axis.descent()) / 2),
        texts.LeftTitle);
    painter.restore();
}

}  // namespace

DevicePoints CurveDevicePoints(const ChartLayout& layout, const ChartPoints& points) {
    DevicePoints device;
    const auto [first, last] = IndexRange(layout, static_cast<int>(points.Size()), 1);
    if (last < first) return device;
    // XOf and YOf with their divisions taken out: a full day maps 86,400
    // points, and two divisions each were most of the cost.
    device.Values = points.Values() + first;
    device.Count = last - first + 1;
    device.FirstIndex = first;
    device.Left = layout.Plot.left();
    device.BottomMinimum = layout.Bottom.Minimum;
    device.XScale = layout.Plot.width() / (layout.Bottom.Maximum - layout.Bottom.Minimum);
    device.Bottom = layout.Plot.bottom();
    device.LeftMinimum = layout.Left.Minimum;
    device.YScale = layout.Plot.height() / (layout.Left.Maximum - layout.Left.Minimum);
    return device;
}

QVector<QPointF> CurvePoints(const ChartLayout& layout, const ChartPoints& points) {
    const DevicePoints device = CurveDevicePoints(layout, points);
    QVector<QPointF> copied(device.size());
    for (qsizetype i = 0; i < device.size(); ++i) copied[i] = device[i];
    return copied;
}

QVector<int> WrittenBottomLabels(const ChartLayout& layout, const ChartPoints& points,
                                 const QFont& labelFont) {
    // Plain variables, not a structured binding: the lambdas capture them,
    // which clang before 16 refuses for bindings.
    const std::pair<int, int> range = IndexRange(layout, static_cast<int>(points.Size()), 0);
    const int first = range.first;
    const int last = range.second;
    const auto label = [&](int i) -> const QString& { return points.Label(first + i); };
    QVector<int> written = WrittenLabels(
        std::max(0, last - first + 1), [&](int i) { return layout.XOf(first + i); },
        [&](int i) -> std::optional<double> {
            if (label(i).isEmpty()) return std::nullopt;
            return LabelWidth(labelFont, label(i));
        },
        [&](int i) { return static_cast<int>(points.RunEnd(first + i) - first); });
    for (int& index : written) index += first;
    return written;
}

void RenderChart(QPainter& painter, const ChartLayout& layout, const ChartPoints& points,
                 const ChartTexts& texts, const ChartFonts& fonts, RenderOptions options) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(layout.Chart, Qt::white);

    const double scale = DeviceScale(painter);
    const QVector<int> labels = WrittenBottomLabels(layout, points, fonts.Labels);
    QVector<double> labelXs;
    for (int index : labels) labelXs.append(PixelCenter(layout.XOf(index), scale));

    DrawGrid(painter, layout, labelXs);
    DrawCurve(painter, layout, points, options);

    // The plot's edges lie on pixel centres at 1x; on a scaled screen the
    // axis lines move to the nearest device pixel centre.
    const QRectF& plot = layout.Plot;
    const double axisX = PixelCenter(plot.left(), scale), axisY = PixelCenter(plot.bottom(), scale);
    painter.setPen(HairlinePen(Qt::black));
    painter.drawLine(QPointF(axisX, plot.top()), QPointF(axisX, axisY));
    painter.drawLine(QPointF(axisX, axisY), QPointF(plot.right(), axisY));
    DrawLeftAxis(painter, layout, fonts.Labels);

    const QFontMetricsF metrics(fonts.Labels);
    painter.setFont(fonts.Labels);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const double x = labelXs[i];
        painter.setPen(HairlinePen(Qt::black));
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        const QString& text = points.Label(labels[i]);
        painter.drawText(QPointF(layout.XOf(labels[i]) - metrics.horizontalAdvance(text) / 2,
                                 layout.BottomLabelsTop + metrics.ascent()),
                         text);
    }
    DrawTitles(painter, layout, texts, fonts);
    painter.restore();
}

QImage RenderChartPicture(QSize size, const ChartPoints& points, const ChartView& view,
                          const ChartTexts& texts) {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    const ChartFonts fonts = DefaultChartFonts();
    RenderChart(painter, LayoutChart(size, points, view, fonts), points, texts, fonts);
    return image;
}

}  // namespace kestova::chart
