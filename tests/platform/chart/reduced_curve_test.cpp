// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/reduced_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace kestova::chart {
namespace {

constexpr double kQuarterPixel = 4;  // slices per unit

bool AscendsInX(const QVector<QPointF>& polyline) {
    return std::is_sorted(polyline.begin(), polyline.end(),
                          [](QPointF a, QPointF b) { return a.x() < b.x(); });
}

// Values from 5 to 45 that jump about, the same for the same seed.
std::vector<double> RoughValues(std::size_t count, uint32_t state) {
    std::vector<double> values(count);
    for (double& value : values) {
        state = state * 1664525u + 1013904223u;
        value = 5 + (state >> 24) % 41;
    }
    return values;
}

// The values as device points one xScale apart from x = 0, each at its
// own value's height.
DevicePoints AsDrawn(const std::vector<double>& values, double xScale) {
    return DevicePoints{values.data(), static_cast<qsizetype>(values.size()), 0, 0, 0, xScale, 0, 0, -1};
}

// The curve's points where it is one polyline with nothing covered.
QVector<QPointF> OnePolyline(const DevicePoints& points, double slicesPerUnit) {
    const ReducedCurve curve = ReduceCurve(points, slicesPerUnit);
    EXPECT_TRUE(curve.Covered.isEmpty());
    EXPECT_EQ(curve.Starts, QVector<int>{0});
    return curve.Points;
}

TEST(ReducedCurve, ManyPointsInOneSliceKeepItsFirstLowestHighestAndLast) {
    // 256 points within a quarter of a pixel, flat but for a spike up
    // (smaller y) and a dip down far into the slice; then a flat slice.
    // The slice's last point is the next slice's first, where its last
    // segment ends.
    std::vector<double> values(356, 10.0);
    values[120] = 1;
    values[200] = 90;
    const DevicePoints points = AsDrawn(values, 1.0 / 1024);
    const QVector<QPointF> polyline = OnePolyline(points, kQuarterPixel);
    ASSERT_EQ(polyline.size(), 5);
    EXPECT_EQ(polyline[0], points[0]);
    EXPECT_EQ(polyline[1], points[120]);
    // The dip's lowest point of the curve is the data point: the spline
    // swings beyond 10 around it, never beyond 90.
    EXPECT_EQ(polyline[2], points[200]);
    EXPECT_EQ(polyline[3], points[256]);
    EXPECT_EQ(polyline[4], points[355]);
    // No point twice in a row: each would be a stroke of no length.
    EXPECT_EQ(std::adjacent_find(polyline.begin(), polyline.end()), polyline.end());
}

// Where the spline swings beyond the data points, the swing's turning point
// stands for the slice: a step from 10 down to 40 overshoots both levels.
TEST(ReducedCurve, KeepsTheSplinesOvershootBeyondThePoints) {
    const std::vector<double> values{10, 10, 40, 40};
    const DevicePoints step = AsDrawn(values, 1);
    const QVector<QPointF> polyline = OnePolyline(step, 1);
    const auto [highest, lowest] = std::minmax_element(polyline.begin(), polyline.end(),
                                                       [](QPointF a, QPointF b) { return a.y() < b.y(); });
    // Catmull-Rom through these points: the segments beside the step swing
    // 60/27 beyond the levels, at two thirds and one third of their way;
    // the curve is taken as the straight pieces a stroke draws it with.
    EXPECT_NEAR(highest->y(), 10 - 60.0 / 27, 0.15);
    EXPECT_NEAR(highest->x(), 2.0 / 3, 0.1);
    EXPECT_NEAR(lowest->y(), 40 + 60.0 / 27, 0.15);
    EXPECT_NEAR(lowest->x(), 2 + 1.0 / 3, 0.1);
    EXPECT_TRUE(AscendsInX(polyline));
    EXPECT_EQ(polyline.front(), step[0]);
    EXPECT_EQ(polyline.back(), step[3]);
}

// Points pixels apart keep their whole curve: every point, and the bends
// between them as the straight pieces a stroke draws them with.
TEST(ReducedCurve, SparsePointsKeepTheirCurve) {
    const std::vector<double> values{10, 60, 10, 60};
    const DevicePoints points = AsDrawn(values, 40);
    const QVector<QPointF> polyline = OnePolyline(points, 8);
    for (qsizetype i = 0; i < points.size(); ++i) EXPECT_TRUE(polyline.contains(points[i])) << i;
    EXPECT_GT(polyline.size(), 4 * points.size());
    EXPECT_TRUE(AscendsInX(polyline));
    // Catmull-Rom halfway between the middle points: (40 + 80) / 2, and
    // the average of the two heights, pulled by their neighbours' chord.
    const auto middle = std::find_if(polyline.begin(), polyline.end(), [](QPointF p) { return p.x() >= 60; });
    ASSERT_NE(middle, polyline.end());
    EXPECT_NEAR(middle->y(), 35, 1.0);
}

// A zigzag between heights 10 and 40, a hundred points per column over ten
// columns: every slice runs across rows 10 to 39, which are filled instead,
// and the strokes keep only what shows. Inside, the neighbours' rows are
// covered too and no stroke crosses them, only the band's edges are
// stroked; the outer columns, whose strokes reach beyond the band's ends,
// keep their whole course.
TEST(ReducedCurve, RowsEverySliceCrossesAreFilledAndTheStrokesBreakOffThere) {
    std::vector<double> values(1000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = i % 2 ? 40 : 10;
    const DevicePoints device{values.data(), 1000, 0, 0, 0, 0.01, 0, 0, -1};
    const ReducedCurve curve = ReduceCurve(device, kSlicesPerPixel);
    QVector<QRect> expected;
    for (int column = 0; column < 10; ++column) expected.append(QRect(column, 10, 1, 30));
    EXPECT_EQ(curve.Covered, expected);
    ASSERT_FALSE(curve.Starts.isEmpty());
    EXPECT_EQ(curve.Starts.front(), 0);
    EXPECT_TRUE(std::is_sorted(curve.Starts.begin(), curve.Starts.end()));
    for (qsizetype i = 0; i < curve.Starts.size(); ++i) {
        const int end =
            i + 1 < curve.Starts.size() ? curve.Starts[i + 1] : static_cast<int>(curve.Points.size());
        EXPECT_GE(end - curve.Starts[i], 2);
        for (int j = curve.Starts[i] + 1; j < end; ++j) {
            const QPointF a = curve.Points[j - 1], b = curve.Points[j];
            const bool inside = a.x() >= 1 && a.x() < 9;  // a piece belongs to the column it starts in
            const bool crosses = std::min(a.y(), b.y()) < 40 && std::max(a.y(), b.y()) > 10;
            EXPECT_FALSE(inside && crosses) << a.x() << " " << a.y() << " " << b.y();
        }
    }
    for (double column : {0.0, 9.0}) {
        const auto within = [&](double y) {
            return std::any_of(curve.Points.begin(), curve.Points.end(),
                               [&](QPointF p) { return std::floor(p.x()) == column && p.y() == y; });
        };
        EXPECT_TRUE(within(10) && within(40)) << column;
    }
}

// Where the curve does not run up and down every slice of a column, nothing
// is filled and the polyline is drawn whole, from the first point to the
// last; so also for two or three points, and points far apart.
TEST(ReducedCurve, ACourseWithoutCoveredRowsIsOnePolyline) {
    const std::vector<double> values = RoughValues(700, 5);
    struct Case {
        qsizetype count;
        double xScale, slicesPerUnit;
    };
    for (const Case c : {Case{2, 0.037, kQuarterPixel},
                         {3, 0.037, kQuarterPixel},
                         {700, 0.037, kQuarterPixel},
                         {2, 40, kQuarterPixel},
                         {5, 40, kQuarterPixel},
                         {50, 0.9, kSlicesPerPixel},
                         {50, 3.0, kSlicesPerPixel},
                         {50, 40.0, kSlicesPerPixel}}) {
        SCOPED_TRACE(testing::Message() << c.count << " points " << c.xScale << " apart");
        const DevicePoints device{values.data(), c.count, 3, 40.5, 0, c.xScale, 180.5, 5, 3.9};
        const QVector<QPointF> polyline = OnePolyline(device, c.slicesPerUnit);
        ASSERT_GE(polyline.size(), 2);
        EXPECT_EQ(polyline.front(), device[0]);
        EXPECT_EQ(polyline.back(), device[c.count - 1]);
        EXPECT_TRUE(AscendsInX(polyline));
        EXPECT_EQ(std::adjacent_find(polyline.begin(), polyline.end()), polyline.end());
    }
}

TEST(ReducedCurve, FewerThanTwoPointsGiveNothingToStroke) {
    const double value = 7;
    for (qsizetype count : {0, 1}) {
        const ReducedCurve curve =
            ReduceCurve(DevicePoints{&value, count, 0, 0, 0, 1, 10, 0, 1}, kQuarterPixel);
        EXPECT_TRUE(curve.Points.isEmpty()) << count;
        EXPECT_TRUE(curve.Starts.isEmpty()) << count;
        EXPECT_TRUE(curve.Covered.isEmpty()) << count;
    }
}

}  // namespace
}  // namespace kestova::chart
