#include "core/text_file.h"

namespace kestova {

QList<QStringView> SplitLineViews(QStringView text) {
    // A NUL ends the text: whatever follows it is not part of it.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) text = text.left(nul);

    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // A last line without a break still counts; a break at the very end makes
    // no empty line after it.
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QStringList SplitLines(QStringView text) {
    QStringList lines;
    for (QStringView line : SplitLineViews(text)) lines.append(line.toString());
    return lines;
}

}  // namespace kestova
