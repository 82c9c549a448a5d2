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

TEST(ReducedCurve, ManyPointsInOneSliceKeepItsFirstLowestHighestAndLast) {
    // 300 points within a quarter of a pixel, flat but for a spike up
    // (smaller y) and a dip down far into the slice; then a flat slice.
    // The slice's last point is the next slice's first, where its last
    // segment ends.
    QVector<QPointF> points;
    for (int i = 0; i < 300; ++i) points.append({i * 0.0008, i == 120 ? 1.0 : i == 200 ? 90.0 : 10.0});
    for (int i = 0; i < 100; ++i) points.append({0.25 + i * 0.002, 10.0});
    const QVector<QPointF> polyline = ReducedCurvePolyline(points, kQuarterPixel);
    ASSERT_EQ(polyline.size(), 5);
    EXPECT_EQ(polyline[0], points[0]);
    EXPECT_EQ(polyline[1], points[120]);
    // The dip's lowest point of the curve is the data point: the spline
    // swings beyond 10 around it, never beyond 90.
    EXPECT_EQ(polyline[2], points[200]);
    EXPECT_EQ(polyline[3], points[300]);
    EXPECT_EQ(polyline[4], points[399]);
    // No point twice in a row: each would be a stroke of no length.
    EXPECT_EQ(std::adjacent_find(polyline.begin(), polyline.end()), polyline.end());
}

// Where the spline swings beyond the data points, the swing's turning point
// stands for the slice: a step from 10 down to 40 overshoots both levels.
TEST(ReducedCurve, KeepsTheSplinesOvershootBeyondThePoints) {
    const QVector<QPointF> step{{0, 10}, {1, 10}, {2, 40}, {3, 40}};
    const QVector<QPointF> polyline = ReducedCurvePolyline(step, 1);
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
    EXPECT_EQ(polyline.front(), step.front());
    EXPECT_EQ(polyline.back(), step.back());
}

// Points pixels apart keep their whole curve: every point, and the bends
// between them as the straight pieces a stroke draws them with.
TEST(ReducedCurve, SparsePointsKeepTheirCurve) {
    const QVector<QPointF> points{{0, 10}, {40, 60}, {80, 10}, {120, 60}};
    const QVector<QPointF> polyline = ReducedCurvePolyline(points, 8);
    for (QPointF p : points) EXPECT_TRUE(polyline.contains(p)) << p.x();
    EXPECT_GT(polyline.size(), 4 * points.size());
    EXPECT_TRUE(AscendsInX(polyline));
    // Catmull-Rom halfway between the middle points: (40 + 80) / 2, and
    // the average of the two heights, pulled by their neighbours' chord.
    const auto middle = std::find_if(polyline.begin(), polyline.end(), [](QPointF p) { return p.x() >= 60; });
    ASSERT_NE(middle, polyline.end());
    EXPECT_NEAR(middle->y(), 35, 1.0);
}

// Device points worked out as they are asked for give the polyline of the
// same points given as they are, to the last bit.
TEST(ReducedCurve, DevicePointsGiveTheCurveOfTheSamePoints) {
    const std::vector<double> values = RoughValues(700, 99);
    for (auto [count, xScale] :
         {std::pair<qsizetype, double>{2, 0.037}, {3, 0.037}, {700, 0.037}, {2, 40}, {5, 40}}) {
        const DevicePoints device{values.data(), count, 3, 40.5, 0, xScale, 180.5, 5, 3.9};
        QVector<QPointF> points;
        for (qsizetype i = 0; i < count; ++i) points.append(device[i]);
        const QVector<QPointF> fromDevice = ReducedCurvePolyline(device, kQuarterPixel);
        EXPECT_EQ(fromDevice, ReducedCurvePolyline(points, kQuarterPixel)) << count;
        EXPECT_TRUE(AscendsInX(fromDevice)) << count;
    }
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
// is filled and the polyline is drawn whole.
TEST(ReducedCurve, ACourseWithoutCoveredRowsIsOnePolyline) {
    const std::vector<double> values = RoughValues(700, 5);
    for (double xScale : {0.9, 3.0, 40.0}) {
        const DevicePoints device{values.data(), 50, 0, 0, 0, xScale, 200, 0, 4};
        const ReducedCurve curve = ReduceCurve(device, kSlicesPerPixel);
        EXPECT_TRUE(curve.Covered.isEmpty()) << xScale;
        EXPECT_EQ(curve.Starts, QVector<int>{0}) << xScale;
        EXPECT_EQ(curve.Points, ReducedCurvePolyline(device, kSlicesPerPixel)) << xScale;
    }
}

TEST(ReducedCurve, FewerThanTwoPointsAreTheirOwnPolyline) {
    EXPECT_TRUE(ReducedCurvePolyline(QVector<QPointF>{}, kQuarterPixel).isEmpty());
    EXPECT_EQ(ReducedCurvePolyline(QVector<QPointF>{{3, 4}}, kQuarterPixel), QVector<QPointF>{QPointF(3, 4)});
    const double value = 7;
    EXPECT_EQ(ReducedCurvePolyline(DevicePoints{&value, 1, 0, 0, 0, 1, 10, 0, 1}, kQuarterPixel),
              QVector<QPointF>{QPointF(0, 3)});
}

}  // namespace
}  // namespace kestova::chart
