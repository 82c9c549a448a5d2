#include "platform/chart/dense_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace kestova::chart {
namespace {

// A steep drop and its return, a hundredth of a pixel apart, then flat.
const QVector<QPointF> kDrop{{0.00, 10}, {0.01, 10}, {0.02, 90}, {0.03, 10}, {0.04, 10}, {0.30, 10}};

TEST(DenseCurve, KeepsEndsAndTheDropWhereItIs) {
    const QVector<QPointF> polyline = DenseCurvePolyline(kDrop);
    ASSERT_GE(polyline.size(), 3);
    EXPECT_EQ(polyline.front(), kDrop.front());
    EXPECT_EQ(polyline.back(), kDrop.back());
    // The bottom of the drop is a point of its own, at its own x: taken for
    // straight, the steep segments show no overshoot beyond it.
    EXPECT_TRUE(polyline.contains(QPointF(0.02, 90)));
    double lowest = 0;
    for (QPointF p : polyline) lowest = std::max(lowest, p.y());
    EXPECT_EQ(lowest, 90);
    // No point appears twice in a row: each would be a stroke of no length.
    EXPECT_EQ(std::adjacent_find(polyline.begin(), polyline.end()), polyline.end());
}

TEST(DenseCurve, SparsePointsKeepTheirCurve) {
    // One point per slice: each stays, and the bends between them are kept
    // as the stroke would flatten them.
    const QVector<QPointF> points{{0, 10}, {1, 40}, {2, 10}, {3, 40}};
    const QVector<QPointF> polyline = DenseCurvePolyline(points);
    for (QPointF p : points) EXPECT_TRUE(polyline.contains(p)) << p.x();
    EXPECT_TRUE(
        std::is_sorted(polyline.begin(), polyline.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
}

TEST(DenseCurve, ManyPointsInOneSliceKeepItsEndsAndExtremes) {
    // 300 points within a quarter of a pixel, flat but for a dip and a spike
    // far into the slice: the entry, the highest and the lowest point each
    // with its neighbours (the steepest piece is the rise to the spike) and
    // the exit, nothing else; the exit is the next slice's first point,
    // where the last segment ends. That slice is flat: its steepest piece is
    // its first.
    QVector<QPointF> points;
    for (int i = 0; i < 300; ++i) points.append({i * 0.0008, i == 120 ? 1.0 : i == 200 ? 90.0 : 10.0});
    for (int i = 0; i < 100; ++i) points.append({0.25 + i * 0.002, 10.0});
    const QVector<QPointF> polyline = DenseCurvePolyline(points);
    const QVector<QPointF> expected{points[0],   points[119], points[120], points[121], points[199],
                                    points[200], points[201], points[300], points[301], points[399]};
    EXPECT_EQ(polyline, expected);
}

// Device points worked out as they are asked for give the polyline of the
// same points given as they are, to the last bit, whatever their number:
// the run is read a part at a time, and its ends stand in for their missing
// neighbours.
TEST(DenseCurve, DevicePointsGiveTheCurveOfTheSamePoints) {
    std::vector<double> values(700);
    uint32_t state = 99;
    for (double& value : values) {
        state = state * 1664525u + 1013904223u;
        value = 5 + (state >> 24) % 41;
    }
    // Dense, and a few points far apart, whose segments bend.
    for (auto [count, xScale] : {std::pair<qsizetype, double>{2, 0.037},
                                 {3, 0.037},
                                 {4, 0.037},
                                 {257, 0.037},
                                 {258, 0.037},
                                 {259, 0.037},
                                 {260, 0.037},
                                 {700, 0.037},
                                 {2, 40},
                                 {3, 40},
                                 {5, 40}}) {
        const DevicePoints device{values.data(), count, 3, 40.5, 0, xScale, 180.5, 5, 3.9};
        QVector<QPointF> points;
        for (qsizetype i = 0; i < count; ++i) points.append(device[i]);
        const QVector<QPointF> fromDevice = DenseCurvePolyline(device),
                               fromPoints = DenseCurvePolyline(points);
        ASSERT_EQ(fromDevice.size(), fromPoints.size()) << count;
        for (qsizetype i = 0; i < fromDevice.size(); ++i) {
            EXPECT_EQ(fromDevice[i].x(), fromPoints[i].x()) << count << " " << i;
            EXPECT_EQ(fromDevice[i].y(), fromPoints[i].y()) << count << " " << i;
        }
    }
}

TEST(DenseCurve, FewerThanTwoPointsAreTheirOwnPolyline) {
    EXPECT_TRUE(DenseCurvePolyline(QVector<QPointF>{}).isEmpty());
    EXPECT_EQ(DenseCurvePolyline(QVector<QPointF>{{3, 4}}), QVector<QPointF>{QPointF(3, 4)});
}

}  // namespace
}  // namespace kestova::chart
