// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/label_layout.h"

#include <algorithm>

namespace kestova::chart {

LabelSpan SpanOfLabel(double center, double textWidth, bool first) {
    const double half = first ? textWidth / 2 : textWidth * 0.6;
    return LabelSpan{center - half, center + half};
}

namespace {

// The first index in [low, high) at which the ascending predicate holds; high
// if there is none.
int FirstWhere(int low, int high, const std::function<bool(int)>& holds) {
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (holds(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

}  // namespace

QVector<int> WrittenLabels(int count, const std::function<double(int)>& center,
                           const std::function<std::optional<double>(int)>& textWidth,
                           const std::function<int(int)>& runEnd) {
    QVector<int> written;
    std::optional<double> lastRight;
    int index = 0;
    while (index < count) {
        if (lastRight) {
            index = FirstWhere(index, count, [&](int i) { return center(i) >= *lastRight; });
            if (index >= count) break;
        }
        const int end = runEnd ? std::clamp(runEnd(index), index + 1, count) : index + 1;
        const std::optional<double> width = textWidth(index);
        if (!width) {
            index = end;
            continue;
        }
        // Within the run the width is the same, so whether a label fits only
        // grows with its centre.
        const auto fits = [&](int i) {
            return !lastRight || SpanOfLabel(center(i), *width, i == 0).Left >= *lastRight;
        };
        index = fits(index) ? index : FirstWhere(index + 1, end, fits);
        if (index >= end) continue;
        written.append(index);
        lastRight = SpanOfLabel(center(index), *width, index == 0).Right;
        ++index;
    }
    return written;
}

}  // namespace kestova::chart
