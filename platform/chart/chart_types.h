// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The plain values the chart is made of besides its points: the ranges of
// its axes, a view set by zooming or panning, and its texts.

#include <QString>
#include <optional>

namespace kestova::chart {

struct AxisRange {
    double Minimum = 0;
    double Maximum = 1;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// A range set by zooming or panning; nullopt means automatic.
struct ChartView {
    std::optional<AxisRange> Bottom;
    std::optional<AxisRange> Left;
    bool IsZoomed() const { return Bottom || Left; }
    friend bool operator==(const ChartView&, const ChartView&) = default;
};

struct ChartTexts {
    QString Title;
    QString BottomTitle;
    QString LeftTitle;
};

}  // namespace kestova::chart
