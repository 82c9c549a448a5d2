#pragma once

#include <QString>
#include <QStringView>

namespace kestova {

namespace control_trim_detail {

template <typename View>
View TrimControls(View text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32) ++first;
    while (last > first && text[last - 1].unicode() <= 32) --last;
    return text.sliced(first, last - first);
}

}  // namespace control_trim_detail

// Removes every character of code 32 or less from both ends: blanks, tabs and
// the other control characters, not the wider set QString::trimmed knows.
inline QStringView TrimControls(QStringView text) {
    return control_trim_detail::TrimControls(text);
}

// The same for bytes that are their own characters.
inline QLatin1StringView TrimControls(QLatin1StringView text) {
    return control_trim_detail::TrimControls(text);
}

}  // namespace kestova
