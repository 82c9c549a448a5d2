// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Which of the bottom axis labels are written: each takes up its text width
// plus 10 % on each side (the first its text width alone), centred on its
// point, and is written only where it does not overlap the label written
// before it; touching is allowed and empty labels are never written.

#include <QVector>
#include <functional>
#include <optional>

namespace kestova::chart {

// The horizontal extent a label takes up on the axis.
struct LabelSpan {
    double Left;
    double Right;
};

LabelSpan SpanOfLabel(double center, double textWidth, bool first);

// The indices of the labels that are written, ascending. Centres must ascend
// with the index; textWidth gives nullopt for an empty label. Labels whose
// centre lies left of the last written span's end cannot be written, so they
// are skipped without being measured: a full day has 86,400 of them.
// runEnd, if given, is the index after the run of labels with the same text
// as label i (at least i + 1): a run is measured once and searched for the
// first of its labels that fits, as a day repeats a label for every point of
// its minute.
QVector<int> WrittenLabels(int count, const std::function<double(int)>& center,
                           const std::function<std::optional<double>(int)>& textWidth,
                           const std::function<int(int)>& runEnd = {});

}  // namespace kestova::chart
