// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/chart_layout.h"
#include "platform/chart/chart_renderer.h"
#include "tests/platform/chart/chart_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestova::chart {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// The left axis stays readable for any finite value: a few short labels,
// ascending, a plot as wide as for everyday values, a finite span, and the
// day's points inside the plot, where the curve shows.
TEST(ChartAxis, AnyFiniteValueGivesASaneAxis) {
    const ChartFonts fonts = DefaultChartFonts();
    const double everydayWidth =
        LayoutChart(QSize(710, 236), test::PointsOf({12, 30}), {}, fonts).Plot.width();
    const struct {
        const char* name;
        ChartPoints points;
        bool curveShows = true;
    } days[] = {
        {"1E300", test::PointsOf({5, 1e300, 3e299})},
        {"near the largest double", test::PointsOf({kLargest, 1e308, -1})},
        {"the largest double only", test::PointsOf({kLargest, kLargest})},
        {"the most negative double", test::PointsOf({-kLargest, 0, -1})},
        {"-1E300", test::PointsOf({-1e300, -5})},
        {"1E-280", test::PointsOf({1e-280, 5e-281})},
        // Too small to scale: flat on the bottom axis, hidden under its line.
        {"the smallest subnormal", test::PointsOf({5e-324, 0}), false},
        {"12 and 1E15", test::PointsOf({12, 1e15})},
    };
    for (const auto& day : days) {
        const ChartLayout l = LayoutChart(QSize(710, 236), day.points, {}, fonts);
        EXPECT_TRUE(std::isfinite(l.Left.Maximum - l.Left.Minimum)) << day.name;
        EXPECT_GT(l.Left.Maximum, l.Left.Minimum) << day.name;
        EXPECT_GE(l.LeftLabels.size(), 2) << day.name;
        EXPECT_LE(l.LeftLabels.size(), 20) << day.name;
        for (qsizetype i = 0; i < l.LeftLabels.size(); ++i) {
            EXPECT_LE(l.LeftLabelText(l.LeftLabels[i]).size(), 9)
                << day.name << " " << l.LeftLabelText(l.LeftLabels[i]).toStdString();
            if (i > 0) {
                EXPECT_NE(l.LeftLabelText(l.LeftLabels[i]), l.LeftLabelText(l.LeftLabels[i - 1])) << day.name;
            }
        }
        EXPECT_GE(l.Plot.width(), everydayWidth - 60) << day.name;
        for (qsizetype i = 0; i < day.points.Size(); ++i) {
            const double y = l.YOf(day.points.Value(i));
            EXPECT_TRUE(y >= l.Plot.top() - 1e-6 && y <= l.Plot.bottom() + 1e-6) << day.name << " " << i;
        }
        QImage image(710, 236, QImage::Format_RGB32);
        QPainter painter(&image);
        RenderChart(painter, l, day.points, DefaultChartTexts(), fonts);
        if (day.curveShows) {
            EXPECT_GT(test::CurvePixelsIn(image, image.rect()), 0) << day.name;
        }
    }
}

// Everyday values keep their plain labels.
TEST(ChartAxis, EverydayValuesAreWrittenOut) {
    const ChartLayout l =
        LayoutChart(QSize(710, 236), test::PointsOf({12, 30, -1, 14}), {}, DefaultChartFonts());
    ASSERT_GE(l.LeftLabels.size(), 2);
    EXPECT_EQ(l.LeftLabelText(l.LeftLabels[0]), "0");
    EXPECT_EQ(l.LeftLabelText(l.LeftLabels[1]), "5");
    const ChartLayout small =
        LayoutChart(QSize(710, 236), test::PointsOf({0.02, 0.05}), {}, DefaultChartFonts());
    ASSERT_GE(small.LeftLabels.size(), 2);
    EXPECT_EQ(small.LeftLabelText(small.LeftLabels[1]), "0.01");
}

// A view zoomed or panned out to the ends of the doubles is held to a
// finite span as well.
TEST(ChartAxis, ViewsBeyondTheDoublesAreBounded) {
    ChartView view;
    view.Left = AxisRange{-kLargest, kLargest};
    view.Bottom = AxisRange{3, 3};
    const ChartLayout l = LayoutChart(QSize(710, 236), test::PointsOf({12, 30}), view, DefaultChartFonts());
    EXPECT_TRUE(std::isfinite(l.Left.Maximum - l.Left.Minimum));
    EXPECT_GT(l.Bottom.Maximum, l.Bottom.Minimum);
    EXPECT_LE(l.LeftLabels.size(), 20);
}

}  // namespace
}  // namespace kestova::chart
