// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/label_layout.h"

#include "platform/chart/chart_layout.h"
#include "platform/chart/chart_renderer.h"
#include "tests/platform/chart/chart_support.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>

namespace kestova::chart {
namespace {

struct LayoutCase {
    const char* name;
    std::vector<double> centers;
    std::vector<std::optional<double>> widths;
    QVector<int> written;
};

QVector<int> Layout(const LayoutCase& c) {
    return WrittenLabels(
        static_cast<int>(c.centers.size()), [&](int i) { return c.centers[i]; },
        [&](int i) { return c.widths[i]; });
}

TEST(LabelLayout, WritesOnlyLabelsThatDoNotOverlapTheLastWritten) {
    const LayoutCase cases[] = {
        // The first takes [−5, 5]; the second [3.5, 16.5] overlaps it; the third [14, 26] does not.
        {"Overlap", {0, 10, 20}, {10, 10, 10}, {0, 2}},
        // The second, [5, 17], touches the first: allowed.
        {"Touching", {0, 11, 23}, {10, 10, 10}, {0, 1, 2}},
        // Widened by 10 % a side the second would overlap by a hair.
        {"TenPercentEachSide", {0, 10.99}, {10, 10}, {0}},
        {"FirstAlwaysWritten", {0, 1}, {500, 10}, {0}},
        // An empty label is skipped and the next is measured against the last written.
        {"EmptySkipped", {0, 12, 13}, {10, std::nullopt, 10}, {0, 2}},
        {"EmptyFirst", {0, 1}, {std::nullopt, 10}, {1}},
        {"Nothing", {}, {}, {}},
    };
    for (const LayoutCase& c : cases) EXPECT_EQ(Layout(c), c.written) << c.name;
}

TEST(LabelLayout, FullDayAtDesignSizeStartsWithFirstAndNeverOverlaps) {
    ChartPoints day;
    for (int i = 0; i < 1440; ++i) day.Append(20, test::MinuteLabel(i));
    const ChartFonts fonts = DefaultChartFonts();
    const ChartLayout layout = LayoutChart(QSize(710, 236), day, {}, fonts);
    const QVector<int> written = WrittenBottomLabels(layout, day, fonts.Labels);
    ASSERT_GE(written.size(), 5);
    EXPECT_LT(written.size(), 40);
    EXPECT_EQ(written.front(), 0);
    const QFontMetricsF metrics(fonts.Labels);
    double lastRight = -1e9;
    int smallestGap = 1440, largestGap = 0;
    for (qsizetype k = 0; k < written.size(); ++k) {
        const int i = written[k];
        const LabelSpan span = SpanOfLabel(layout.XOf(i), metrics.horizontalAdvance(day.Label(i)), k == 0);
        EXPECT_GE(span.Left, lastRight) << "label " << i;
        lastRight = span.Right;
        if (k > 1) {  // the first label is narrower, so the first gap is shorter
            smallestGap = std::min(smallestGap, i - written[k - 1]);
            largestGap = std::max(largestGap, i - written[k - 1]);
        }
    }
    EXPECT_LE(largestGap - smallestGap, 2) << "spread evenly";
}

// Searching a run of equal labels must write exactly what measuring each
// label would: runs of different widths and lengths, empty runs among them.
TEST(LabelLayout, RunsOfEqualLabelsGiveTheSameLabelsAsOneByOne) {
    std::vector<double> centers, widths;
    std::vector<int> runEnds;
    const int runLengths[] = {60, 1, 7, 60, 3, 120, 2, 60};
    const double runWidths[] = {31, 12, 0, 29, 40, 5, 0, 33};  // 0: an empty label
    for (int repeat = 0; repeat < 40; ++repeat)
        for (int run = 0; run < 8; ++run) {
            const int end = static_cast<int>(centers.size()) + runLengths[(run + repeat) % 8];
            while (static_cast<int>(centers.size()) < end) {
                centers.push_back(centers.size() * 0.0911);
                widths.push_back(runWidths[run]);
                runEnds.push_back(end);
            }
        }
    const int count = static_cast<int>(centers.size());
    const auto center = [&](int i) { return centers[i]; };
    const auto width = [&](int i) -> std::optional<double> {
        if (widths[i] == 0) return std::nullopt;
        return widths[i];
    };
    const QVector<int> oneByOne = WrittenLabels(count, center, width);
    EXPECT_GT(oneByOne.size(), 20);
    EXPECT_EQ(WrittenLabels(count, center, width, [&](int i) { return runEnds[i]; }), oneByOne);
}

}  // namespace
}  // namespace kestova::chart
