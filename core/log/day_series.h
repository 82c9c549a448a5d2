// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the day series loader needs of the chart's series, as an interface
// the chart's series implements.

#include <QString>
#include <cstdint>

namespace kestova {

// The colour marker meaning "the series' own colour".
inline constexpr uint32_t clTeeColor = 0x20000000u;

class DaySeriesSink {
public:
    virtual ~DaySeriesSink() = default;
    virtual void Clear() = 0;
    // Room for about so many points, asked for before adding them; a series
    // may ignore it.
    virtual void Reserve(qsizetype /*count*/) {}
    // Appends a point at the next horizontal position (0, 1, 2, ...).
    virtual void Add(double value, const QString& label, uint32_t color) = 0;
    // Appends count points with the same label, as count calls of Add do; a
    // series that can take them at once spares a call for each.
    virtual void AddRun(const double* values, qsizetype count, const QString& label, uint32_t color) {
        for (qsizetype i = 0; i < count; ++i) Add(values[i], label, color);
    }
};

}  // namespace kestova
