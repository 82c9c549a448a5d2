// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/cardinal_spline.h"

#include <gtest/gtest.h>

namespace kestova::chart {
namespace {

TEST(CardinalSpline, ControlPointsFollowTheNeighboursChordAtTensionOverThree) {
    const QVector<QPointF> points{{0, 0}, {10, 30}, {20, 0}, {30, 30}};
    const QPainterPath path = CardinalSpline(points);
    // moveTo, then three cubics of three elements each.
    ASSERT_EQ(path.elementCount(), 1 + 3 * 3);
    const auto at = [&](int i) { return QPointF(path.elementAt(i)); };
    const double f = 0.5 / 3;
    EXPECT_EQ(at(0), points[0]);
    EXPECT_EQ(at(1), points[0] + (points[1] - points[0]) * f);  // the end stands in for its missing neighbour
    EXPECT_EQ(at(2), points[1] - (points[2] - points[0]) * f);
    EXPECT_EQ(at(3), points[1]);
    EXPECT_EQ(at(4), points[1] + (points[2] - points[0]) * f);
    EXPECT_EQ(at(9), points[3]);
    EXPECT_EQ(at(8), points[3] - (points[3] - points[2]) * f);
}

TEST(CardinalSpline, NeedsTwoPoints) {
    EXPECT_TRUE(CardinalSpline({}).isEmpty());
    EXPECT_TRUE(CardinalSpline({{1, 1}}).isEmpty());
}

}  // namespace
}  // namespace kestova::chart
