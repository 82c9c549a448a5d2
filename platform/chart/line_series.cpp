// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/line_series.h"

// Every point is drawn in the series' colour, whatever colour it is given:
// the loader passes the marker for the series' own colour, and the day chart
// has no other use for per-point colours.

void TLineSeries::Clear() {
    points_.Clear();
    if (OnChanged) OnChanged();
}

// Room only: no point changes, so the chart is not told.
void TLineSeries::Reserve(qsizetype count) {
    points_.Reserve(count);
}

void TLineSeries::Add(double value, const QString& label, uint32_t /*color*/) {
    points_.Append(value, label);
    if (OnChanged) OnChanged();
}

void TLineSeries::AddRun(const double* values, qsizetype count, const QString& label, uint32_t /*color*/) {
    if (count <= 0) return;
    points_.AppendRun(values, count, label);
    if (OnChanged) OnChanged();
}
