// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// SplitLines against the rule it implements: the text up to the first NUL,
// every CR LF, lone CR and lone LF a break, no empty line after a final break.
// Joining the lines with LF must give that text with its breaks made LF and a
// final break dropped, and no line may hold a break or a NUL.

#include "core/text/line_split.h"
#include "core/text/text_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const QString& text :
         {kestova::fuzz::Latin1Text(data, size), kestova::fuzz::Utf16Text(data, size)}) {
        const QStringList lines = kestova::SplitLines(text);

        const qsizetype nul = text.indexOf(QChar(u'\0'));
        const QString beforeNul = nul < 0 ? text : text.left(nul);
        QString expected = beforeNul;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        expected.replace(u'\r', u'\n');
        if (expected.endsWith(u'\n')) expected.chop(1);

        for (const QString& line : lines) {
            KESTOVA_FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
            KESTOVA_FUZZ_CHECK(!line.contains(QChar(u'\0')));
        }
        KESTOVA_FUZZ_CHECK(lines.join(u'\n') == expected);
        // An empty text has no lines; a single break is one empty line.
        KESTOVA_FUZZ_CHECK(lines.isEmpty() == beforeNul.isEmpty());
    }
    return 0;
}
