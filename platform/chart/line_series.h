// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The chart's line series: points at horizontal positions 0, 1, 2, ...,
// filled by the day series loader and drawn in the series' one colour.

#include "core/log/day_series.h"
#include "platform/chart/chart_points.h"

#include <QString>
#include <cstdint>
#include <functional>

class TLineSeries : public kestova::DaySeriesSink {
public:
    void Clear() override;
    void Reserve(qsizetype count) override;
    void Add(double value, const QString& label, uint32_t color) override;
    void AddRun(const double* values, qsizetype count, const QString& label, uint32_t color) override;
    int Count() const { return static_cast<int>(points_.Size()); }
    const kestova::chart::ChartPoints& Points() const { return points_; }

    // Called after every change, so the chart can repaint.
    std::function<void()> OnChanged;

private:
    kestova::chart::ChartPoints points_;
};
