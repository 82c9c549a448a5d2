#pragma once

#include <QStringView>

namespace kestova {

// Removes every character of code 32 or less from both ends: blanks, tabs and
// the other control characters, not the wider set QString::trimmed knows.
inline QStringView TrimControls(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32) ++first;
    while (last > first && text[last - 1].unicode() <= 32) --last;
    return text.sliced(first, last - first);
}

}  // namespace kestova
