// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/line_split.h"

#include "core/text/text_file.h"

namespace kestova {

QList<QStringView> SplitLineViews(QStringView text) {
    QList<QStringView> lines;
    lines.reserve(text.size() / 20 + 1);  // about a log line's length
    ForEachLine(text.utf16(), text.utf16() + text.size(),
                [&](const char16_t* start, qsizetype length) { lines.append(QStringView(start, length)); });
    return lines;
}

QStringList SplitLines(QStringView text) {
    QStringList lines;
    for (QStringView line : SplitLineViews(text)) lines.append(line.toString());
    return lines;
}

}  // namespace kestova
