// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/chart_layout.h"
#include "platform/chart/chart_renderer.h"
#include "tests/platform/chart/chart_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace kestova::chart {
namespace {

using test::CurvePixelsIn;
using test::IsBlank;
using test::IsCurve;
using test::PointsOf;

const QSize kDesignSize(710, 236);
const ChartTexts kTexts{"Tiempo de PING a lo largo del d\u00eda", "Hora", "Time (milisegundos)"};

struct Rendering {
    ChartLayout layout;
    QImage image;
};

Rendering Render(const ChartPoints& points, RenderOptions options = {}, QSize size = kDesignSize) {
    Rendering rendering{LayoutChart(size, points, {}, DefaultChartFonts()),
                        QImage(size, QImage::Format_RGB32)};
    QPainter painter(&rendering.image);
    RenderChart(painter, rendering.layout, points, kTexts, DefaultChartFonts(), options);
    return rendering;
}

int Column(double x) {
    return static_cast<int>(std::floor(x));
}

TEST(ChartRendering, MarginsAndAxesOfTheDesignSize) {
    const Rendering r = Render(PointsOf({12, 30, -1, 14}));
    const QRectF& plot = r.layout.Plot;
    EXPECT_GE(plot.left(), 710 * 0.04);
    EXPECT_LE(plot.right(), 710 - 710 * 0.03);
    EXPECT_GE(plot.top(), 236 * 0.04);
    EXPECT_LE(plot.bottom(), 236 - 236 * 0.04);
    // The bottom axis from the first point to the last.
    EXPECT_DOUBLE_EQ(r.layout.XOf(0), plot.left());
    EXPECT_DOUBLE_EQ(r.layout.XOf(3), plot.right());
    // The left axis from 0, the largest value 10 pixels below the top.
    EXPECT_EQ(r.layout.Left.Minimum, 0);
    EXPECT_DOUBLE_EQ(r.layout.YOf(0), plot.bottom());
    EXPECT_NEAR(r.layout.YOf(30), plot.top() + 10, 1e-9);
    ASSERT_FALSE(r.layout.LeftLabels.isEmpty());
    EXPECT_EQ(r.layout.LeftLabels.front(), 0);
}

TEST(ChartRendering, DropToMinusOneIsCutAtTheBottomEdge) {
    const Rendering r = Render(PointsOf({12, 30, -1, 14}));
    const ChartLayout& l = r.layout;
    const int bottomRow = Column(l.Plot.bottom());  // the axis line's row
    const int topRow = Column(l.Plot.top());

    // The curve passes through the point of 30, 10 pixels under the top.
    const int peakColumn = Column(l.XOf(1));
    const int peakRow = Column(l.YOf(30));
    EXPECT_EQ(peakRow - topRow, 10);
    EXPECT_GT(CurvePixelsIn(r.image, QRect(peakColumn, peakRow - 1, 1, 3)), 0);

    // Nothing of it below the plotting area or above it.
    EXPECT_EQ(CurvePixelsIn(r.image, QRect(0, bottomRow + 1, 710, 236)), 0);
    EXPECT_EQ(CurvePixelsIn(r.image, QRect(0, 0, 710, topRow)), 0);
    // At the third point it lies below the edge: cut off ...
    const int dropColumn = Column(l.XOf(2));
    EXPECT_EQ(CurvePixelsIn(r.image, QRect(dropColumn, 0, 1, 236)), 0);
    // ... and it reaches the edge on either side of it.
    const int thirdOfSegment = static_cast<int>(l.XOf(1) - l.XOf(0)) / 3;
    EXPECT_GT(CurvePixelsIn(r.image, QRect(dropColumn - thirdOfSegment, bottomRow - 1, thirdOfSegment, 1)),
              0);
    EXPECT_GT(CurvePixelsIn(r.image, QRect(dropColumn + 1, bottomRow - 1, thirdOfSegment, 1)), 0);
}

TEST(ChartRendering, SinglePointShowsOneLabelAndNoLine) {
    const ChartPoints points = PointsOf({17});
    const Rendering r = Render(points);
    EXPECT_EQ(CurvePixelsIn(r.image, r.image.rect()), 0);
    EXPECT_EQ(WrittenBottomLabels(r.layout, points, DefaultChartFonts().Labels), QVector<int>{0});
    // The label is written under the point.
    const int labelRow = Column(r.layout.BottomLabelsTop) + 5;
    const int center = Column(r.layout.XOf(0));
    int ink = 0;
    for (int x = center - 15; x <= center + 15; ++x) ink += !IsBlank(r.image.pixel(x, labelRow));
    EXPECT_GT(ink, 0);
}

TEST(ChartRendering, EmptyDayShowsTitlesOnly) {
    const Rendering r = Render({});
    const ChartLayout& l = r.layout;
    EXPECT_EQ(CurvePixelsIn(r.image, r.image.rect()), 0);
    EXPECT_TRUE(l.LeftLabels.isEmpty());
    const auto inkIn = [&](QRect area) {
        int ink = 0;
        area = area.intersected(r.image.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) ink += !IsBlank(r.image.pixel(x, y));
        return ink;
    };
    const int plotLeft = Column(l.Plot.left()), plotBottom = Column(l.Plot.bottom());
    const int labelsTop = Column(l.BottomLabelsTop);
    EXPECT_GT(inkIn(QRect(0, 0, 710, Column(l.Plot.top()))), 0) << "title";
    EXPECT_GT(inkIn(QRect(0, labelsTop + 14, 710, 236)), 0) << "bottom axis title";
    EXPECT_GT(inkIn(QRect(0, 0, Column(l.LeftTitleCenterX) + 8, 236)), 0) << "left axis title";
    EXPECT_EQ(inkIn(QRect(plotLeft + 1, plotBottom + 1, 600, labelsTop + 12 - plotBottom)), 0) << "no labels";
    EXPECT_EQ(inkIn(QRect(Column(l.LeftTitleCenterX) + 8, Column(l.Plot.top()),
                          plotLeft - 9 - Column(l.LeftTitleCenterX), plotBottom - Column(l.Plot.top()))),
              0)
        << "no value labels";
}

TEST(ChartRendering, DayWithoutPositiveValueStillShowsItsDrops) {
    // The smallest value ten pixels over the bottom edge, 0 ten under the top.
    for (const auto& points : {PointsOf({-1, -1, -1}), PointsOf({0, -1, 0, 0}), PointsOf({0, 0})}) {
        const Rendering r = Render(points);
        const ChartLayout& l = r.layout;
        double lowest = 0;
        for (qsizetype i = 0; i < points.Size(); ++i) lowest = std::min(lowest, points.Value(i));
        EXPECT_NEAR(l.YOf(lowest == 0 ? -1 : lowest), l.Plot.bottom() - 10, 1e-9);
        EXPECT_NEAR(l.YOf(0), l.Plot.top() + 10, 1e-9);
        EXPECT_GT(CurvePixelsIn(r.image, r.image.rect()), 0) << "the line shows";
        EXPECT_EQ(CurvePixelsIn(r.image, QRect(0, Column(l.Plot.bottom()) + 1, 710, 236)), 0);
    }
}

TEST(ChartRendering, WiderChartGivesWiderPlot) {
    const Rendering narrow = Render(PointsOf({1, 2, 3}));
    const Rendering wide = Render(PointsOf({1, 2, 3}), {}, QSize(810, 236));
    EXPECT_EQ(wide.image.size(), QSize(810, 236));
    EXPECT_NEAR(wide.layout.Plot.width() - narrow.layout.Plot.width(), 100 * (1 - 0.07), 2);
    EXPECT_EQ(wide.layout.Plot.height(), narrow.layout.Plot.height());
}

ChartPoints DayOf(int count, const std::function<double(int)>& value) {
    ChartPoints points;
    points.Reserve(count);
    const int perMinute = std::max(1, count / 1440);
    for (int i = 0; i < count; ++i) points.Append(value(i), test::MinuteLabel(i, perMinute));
    return points;
}

struct Day {
    const char* name;
    ChartPoints points;
};

QVector<Day> ComparedDays() {
    const auto sine = [](int count) {
        return [count](int i) { return 40 + 25 * std::sin(i * 6.283185307179586 / count * 3); };
    };
    // Long stretches of failed probes, and short ones among good replies.
    const auto drops = [](int i) { return (i / 700) % 5 == 2 || i % 331 < 3 ? -1.0 : 18.0 + i % 7; };
    // Quiet, with single replies far slower than the rest.
    const auto spikes = [](int i) { return i % 1733 == 0 ? 400.0 : 12.0 + (i * 7919 % 13) / 4.0; };
    // A reply anywhere between 5 and 45 ms every second.
    const auto wide = [](int i) { return 5 + (static_cast<uint32_t>(i) * 2654435761u >> 16) % 41; };
    return {
        {"wide 86,400", DayOf(86400, wide)},        {"noisy 86,400", test::NoisyDay(86400)},
        {"sine 86,400", DayOf(86400, sine(86400))}, {"drops 86,400", DayOf(86400, drops)},
        {"spikes 86,400", DayOf(86400, spikes)},    {"noisy 2,880", test::NoisyDay(2880)},
        {"sine 2,880", DayOf(2880, sine(2880))},    {"noisy 1,440", test::NoisyDay(1440)},
        {"drops 1,440", DayOf(1440, drops)},
    };
}

// Of the plotting area's pixels, how many differ by more than 32 in some
// channel, and the largest difference of a channel there.
struct Difference {
    int visible = 0;
    int largest = 0;
};

Difference Compare(const QImage& a, const QImage& b, QRect area) {
    Difference difference;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int channel = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q))});
            difference.visible += channel > 32;
            difference.largest = std::max(difference.largest, channel);
        }
    return difference;
}

// The curve is drawn from its course reduced per slice of a pixel column
// rather than segment by segment; the picture must not show it, on a full
// day nor on one whose points lie pixels apart.
TEST(ChartRendering, ReducedCurveLooksLikeEverySegmentStroked) {
    for (const Day& day : ComparedDays()) {
        const Rendering exact = Render(day.points, RenderOptions{true});
        const Rendering fast = Render(day.points);
        const QRect plot = exact.layout.ClipArea().toAlignedRect();
        const Difference difference = Compare(exact.image, fast.image, plot);
        const double share = 100.0 * difference.visible / (plot.width() * plot.height());
        std::printf("%-14s %5d pixels (%.3f %%) differ by more than 32, at most by %d\n", day.name,
                    difference.visible, share, difference.largest);
        EXPECT_LE(share, 0.5) << day.name;
        EXPECT_LE(difference.largest, 96) << day.name;
        // Nothing outside the plotting area changes at all.
        EXPECT_EQ(Compare(exact.image, fast.image, QRect(0, 0, 710, plot.top())).largest, 0) << day.name;
    }
}

// A host on the same machine answers in well under a millisecond, so its
// day is 0 throughout: the line lies at 0 inside the plot, and the left axis
// is labelled with 0 among its values, for a sparse day as for a dense one.
TEST(ChartRendering, DayOfZerosDrawsItsLineAtZeroWithLabels) {
    for (int count : {3, 1440, 86400}) {
        const Rendering r = Render(DayOf(count, [](int) { return 0.0; }));
        const ChartLayout& l = r.layout;
        EXPECT_TRUE(l.LeftLabels.contains(0.0)) << count;
        const int row = Column(l.YOf(0));
        EXPECT_GT(row, Column(l.Plot.top())) << count;
        EXPECT_LT(row, Column(l.Plot.bottom())) << count;
        const QRect line(Column(l.Plot.left()) + 2, row - 1, Column(l.Plot.width()) - 4, 3);
        EXPECT_GE(CurvePixelsIn(r.image, line), line.width()) << count;
        // The labels' column, left of the axis, holds their text.
        int written = 0;
        for (int y = Column(l.Plot.top()); y <= Column(l.Plot.bottom()); ++y)
            for (int x = Column(l.Plot.left()) - 30; x < Column(l.Plot.left()) - 4; ++x)
                written += qGray(r.image.pixel(x, y)) < 128;
        EXPECT_GT(written, 10) << count;
    }
}

}  // namespace
}  // namespace kestova::chart
