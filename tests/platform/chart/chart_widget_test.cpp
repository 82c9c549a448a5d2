// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/chart.h"

#include "platform/chart/chart_layout.h"
#include "platform/jpeg/jpeg_image.h"
#include "tests/platform/chart/chart_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>

namespace {

using kestova::chart::DefaultChartFonts;
using kestova::chart::LayoutChart;

// Clears the series before adding, so a second call replaces the day instead of extending it. Each
// value gets the label of its own minute: the third one is labelled 00:02.
void Fill(TChart& chart, std::initializer_list<double> values) {
    chart.Series().Clear();
    int i = 0;
    for (double value : values)
        chart.Series().Add(value, kestova::chart::test::MinuteLabel(i++), kestova::clTeeColor);
}

// Hands a whole gesture to the widget synchronously, so the view can be checked as soon as this
// returns, even for a chart that is not shown. The order matters, since a drag needs its press
// first. The move names no button as its cause and reports the held one in the button state; the
// release names the button and reports none held.
void Drag(TChart& chart, Qt::MouseButton button, QPoint from, QPoint to) {
    QMouseEvent press(QEvent::MouseButtonPress, from, chart.mapToGlobal(from), button, button,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, chart.mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, chart.mapToGlobal(to), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&chart, &press);
    QApplication::sendEvent(&chart, &move);
    QApplication::sendEvent(&chart, &release);
}

TEST(ChartWidget, StartsWithTheProgramsTexts) {
    TChart chart;
    // The literal is split because a hex escape takes in every hex digit after it: with the final
    // "a" joined on, it would be read as part of \xad.
    EXPECT_EQ(chart.Texts().Title, QString::fromUtf8("Tiempo de PING a lo largo del d\xc3\xad"
                                                     "a"));
    EXPECT_EQ(chart.Texts().BottomTitle, "Hora");
    EXPECT_EQ(chart.Texts().LeftTitle, "Time (milisegundos)");
}

TEST(ChartWidget, BitmapWhileHiddenHasTheChartsSizeAndEncodes) {
    TChart chart;
    chart.resize(710, 236);
    Fill(chart, {12, 30, -1, 14});
    ASSERT_FALSE(chart.isVisible());
    const QImage bitmap = chart.TeeCreateBitmap();
    EXPECT_EQ(bitmap.size(), QSize(710, 236));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 255, 255)) << "white, no bevel";
    EXPECT_GT(kestova::chart::test::CurvePixelsIn(bitmap, bitmap.rect()), 100);

    // The chart is resized after a first bitmap was made, so a picture kept at the old size would
    // fail here. JPEG loses detail, so only the decoded size is compared.
    chart.resize(810, 236);
    TJPEGImage jpeg;
    jpeg.CompressionQuality = 95;
    jpeg.Assign(chart.TeeCreateBitmap());
    EXPECT_EQ(QImage::fromData(jpeg.Encode(), "JPEG").size(), QSize(810, 236));
}

// How many of the aligned 2 x 2 blocks that hold a pixel of the curve hold
// four equal pixels, and how many blocks hold one at all.
struct Blocks {
    int uniform = 0;
    int all = 0;
};

Blocks CurveBlocks(const QImage& image) {
    Blocks blocks;
    // Steps of two from 0 match the device pixels that one logical pixel covers at scale 2; blocks
    // starting at odd positions would straddle two. A last odd row or column is left out.
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p[] = {image.pixel(x, y), image.pixel(x + 1, y), image.pixel(x, y + 1),
                              image.pixel(x + 1, y + 1)};
            // Plain background blocks are uniform however the chart is drawn, and would swamp the
            // count.
            if (!std::any_of(std::begin(p), std::end(p), kestova::chart::test::IsCurve)) continue;
            ++blocks.all;
            blocks.uniform += p[0] == p[1] && p[0] == p[2] && p[0] == p[3];
        }
    return blocks;
}

// On a screen scaled by 2 the widget paints the curve in device pixels, as
// its text: not a picture drawn at 1x and blown up, where every 2 x 2 block
// holds four equal pixels. The saved picture keeps the chart's own size.
TEST(ChartWidget, AtTwiceTheScaleTheCurveIsDrawnInDevicePixels) {
    TChart chart;
    chart.resize(710, 236);
    for (int count : {5, 1440, 86400}) {
        chart.Series().Clear();
        const kestova::chart::ChartPoints day = kestova::chart::test::NoisyDay(count);
        for (qsizetype i = 0; i < day.Size(); ++i)
            chart.Series().Add(day.Value(i), day.Label(i), kestova::clTeeColor);
        QImage screen(chart.size() * 2, QImage::Format_RGB32);
        // With the ratio set before rendering, 1420 x 472 device pixels stand for the chart's 710
        // x 236. The fill is needed too, as a new QImage holds uninitialised pixels.
        screen.setDevicePixelRatio(2);
        screen.fill(Qt::white);
        chart.render(&screen);
        const Blocks blocks = CurveBlocks(screen);
        EXPECT_GT(blocks.all, 100) << count;
        EXPECT_LT(blocks.uniform, blocks.all / 2) << count;
        EXPECT_EQ(chart.TeeCreateBitmap().size(), QSize(710, 236)) << count;
    }
}

TEST(ChartWidget, DragRightDownZoomsLeftUpResets) {
    TChart chart;
    chart.resize(710, 236);
    Fill(chart, {12, 30, -1, 14, 20});
    // The same size and points with an empty view give the unzoomed mapping, which turns point
    // numbers and values into mouse positions.
    const auto layout = LayoutChart(chart.size(), chart.Series().Points(), {}, DefaultChartFonts());
    const QPoint from(qRound(layout.XOf(1)), qRound(layout.YOf(25)));
    const QPoint to(qRound(layout.XOf(3)), qRound(layout.YOf(5)));
    Drag(chart, Qt::LeftButton, from, to);
    // The limits are optional and dereferenced below, so the test must stop here if one is unset.
    ASSERT_TRUE(chart.View().Bottom && chart.View().Left);
    EXPECT_NEAR(chart.View().Bottom->Minimum, 1, 0.05);
    EXPECT_NEAR(chart.View().Bottom->Maximum, 3, 0.05);
    EXPECT_NEAR(chart.View().Left->Minimum, 5, 0.5);
    EXPECT_NEAR(chart.View().Left->Maximum, 25, 0.5);
    // The picture shows the zoom.
    const QImage zoomed = chart.TeeCreateBitmap();
    Drag(chart, Qt::LeftButton, to, from);
    EXPECT_FALSE(chart.View().IsZoomed());
    EXPECT_NE(zoomed, chart.TeeCreateBitmap());
}

TEST(ChartWidget, RightDragPansAndWheelDoesNothing) {
    TChart chart;
    chart.resize(710, 236);
    Fill(chart, {12, 30, -1, 14, 20});
    const auto layout = LayoutChart(chart.size(), chart.Series().Points(), {}, DefaultChartFonts());
    const double pixelsPerPoint = layout.XOf(1) - layout.XOf(0);
    // Pulling the picture left by one point spacing moves the view from 0..4 to 1..5, past the
    // last point, so panning is not held to the data.
    Drag(chart, Qt::RightButton, QPoint(300, 100), QPoint(300 - qRound(pixelsPerPoint), 100));
    ASSERT_TRUE(chart.View().Bottom);
    EXPECT_NEAR(chart.View().Bottom->Minimum, 1, 0.02);
    EXPECT_NEAR(chart.View().Bottom->Maximum, 5, 0.02);

    // The pan has to be undone first, or the view would already differ from the default before the
    // wheel event arrives.
    chart.UndoZoom();
    QWheelEvent wheel(QPointF(300, 100), chart.mapToGlobal(QPointF(300, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
    EXPECT_FALSE(chart.View().IsZoomed());
}

}  // namespace
