// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/chart_points.h"
#include "tests/support/memory_measure.h"

#include <gtest/gtest.h>

#include <QFile>
#include <vector>

namespace kestova::chart {
namespace {

// Labels are kept once per run of equal ones; every point still reads back
// its own value and label, and a run ends where its label changes, even when
// the same label comes back later.
TEST(ChartPoints, EveryPointKeepsItsValueAndLabelAcrossRuns) {
    const struct {
        double value;
        const char* label;
    } day[] = {{12, "00:00"}, {-1, "00:00"}, {14.5, "00:01"}, {15, ""},
               {16, ""},      {17, "00:00"}, {18, "00:02"}};
    ChartPoints points;
    for (const auto& point : day) points.Append(point.value, point.label);
    ASSERT_EQ(points.Size(), 7);
    const qsizetype runEnds[] = {2, 2, 3, 5, 5, 6, 7};
    for (qsizetype i = 0; i < points.Size(); ++i) {
        EXPECT_EQ(points.Value(i), day[i].value) << i;
        EXPECT_EQ(points.Label(i), day[i].label) << i;
        EXPECT_EQ(points.RunEnd(i), runEnds[i]) << i;
    }

    points.Clear();
    EXPECT_TRUE(points.IsEmpty());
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
    points.AppendRun(values + 2, 1, minute);                 // the same string
    points.AppendRun(values + 3, 1, QString("08:0") + "5");  // an equal one
    points.AppendRun(values + 4, 1, "08:06");
    ASSERT_EQ(points.Size(), 5);
    const qsizetype runEnds[] = {4, 4, 4, 4, 5};
    for (qsizetype i = 0; i < points.Size(); ++i) {
        EXPECT_EQ(points.Value(i), values[i]) << i;
        EXPECT_EQ(points.RunEnd(i), runEnds[i]) << i;
    }
    EXPECT_EQ(points.Label(4), "08:06");
}

#if defined(KESTOVA_TESTS_MEMORY_FIGURES)
// The process's resident memory in kB, from /proc.
long ResidentKilobytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// A day of millions of points, cleared for a small one, gives its memory
// back to the system instead of keeping it until the program ends.
TEST(ChartPoints, ClearingALargeDayGivesItsMemoryBack) {
    const long before = ResidentKilobytes();
    ASSERT_GT(before, 0);
    ChartPoints points;
    {
        // A day's 1,440 minutes of 4,200 points each.
        const std::vector<double> minute(4200, 20.0);
        points.Reserve(1440 * 4200);
        for (int run = 0; run < 1440; ++run) points.AppendRun(minute.data(), 4200, QString::number(run));
    }
    const long loaded = ResidentKilobytes();
    EXPECT_GT(loaded - before, 40'000) << "48 MB of values are resident";
    points.Clear();
    points.Reserve(1440);
    for (int i = 0; i < 1440; ++i) points.Append(i, "00:00");
    EXPECT_LT(ResidentKilobytes() - before, 8'000);
}
#endif

}  // namespace
}  // namespace kestova::chart
