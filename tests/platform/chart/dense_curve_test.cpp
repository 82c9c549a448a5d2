#include "platform/chart/dense_curve.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(DenseCurve, FewerThanTwoPointsAreTheirOwnPolyline) {
    EXPECT_TRUE(DenseCurvePolyline(QVector<QPointF>{}).isEmpty());
    EXPECT_EQ(DenseCurvePolyline(QVector<QPointF>{{3, 4}}), QVector<QPointF>{QPointF(3, 4)});
}

}  // namespace
}  // namespace kestova::chart
