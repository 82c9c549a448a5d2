#include "platform/chart/chart_types.h"

#include <gtest/gtest.h>

namespace {

// Labels are kept once per run of equal ones; every point still reads back
// its own value and label, and a run ends where its label changes, even when
// the same label comes back later.
TEST(ChartPoints, EveryPointKeepsItsValueAndLabelAcrossRuns) {
    const ChartPoint day[] = {{12, "00:00"}, {-1, "00:00"}, {14.5, "00:01"}, {15, ""},
                              {16, ""},      {17, "00:00"}, {18, "00:02"}};
    ChartPoints points;
    for (const ChartPoint& point : day) points.append(point);
    ASSERT_EQ(points.size(), 7);
    const qsizetype runEnds[] = {2, 2, 3, 5, 5, 6, 7};
    for (qsizetype i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points.Value(i), day[i].Value) << i;
        EXPECT_EQ(points.Label(i), day[i].Label) << i;
        EXPECT_EQ(points[i].Label, day[i].Label) << i;
        EXPECT_EQ(points.RunEnd(i), runEnds[i]) << i;
    }
    EXPECT_EQ(points.front().Value, 12);

    points.clear();
    EXPECT_TRUE(points.isEmpty());
    points.Append(3, "12:00");
    EXPECT_EQ(points.Label(0), "12:00");
    EXPECT_EQ(points.RunEnd(0), 1);
}

// Points added a run at a time are the same points: a label equal to the
// last one continues its run whether or not it is the same string object.
TEST(ChartPoints, RunsAddedAtOnceJoinOnlyEqualLabels) {
    const double values[] = {1, 2, 3, 4, 5};
    const QString minute = "08:05";
    ChartPoints points;
    points.AppendRun(values, 2, minute);
    points.AppendRun(values + 2, 1, minute);                  // the same string
    points.AppendRun(values + 3, 1, QString("08:0") + "5");  // an equal one
    points.AppendRun(values + 4, 1, "08:06");
    ASSERT_EQ(points.size(), 5);
    const qsizetype runEnds[] = {4, 4, 4, 4, 5};
    for (qsizetype i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points.Value(i), values[i]) << i;
        EXPECT_EQ(points.RunEnd(i), runEnds[i]) << i;
    }
    EXPECT_EQ(points.Label(4), "08:06");
}

}  // namespace
