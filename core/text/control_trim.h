// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringView>

#include <type_traits>
#include <utility>

namespace kestova {

// The units of [first, last) without those of code 32 or less at either end:
// blanks, tabs and the other control characters, not the wider set
// QString::trimmed knows. Unit is a UTF-16 unit or a byte that is its own
// character.
template <typename Unit>
std::pair<const Unit*, const Unit*> TrimControls(const Unit* first, const Unit* last) {
    const auto isControl = [](Unit unit) { return static_cast<std::make_unsigned_t<Unit>>(unit) <= 32; };
    while (first < last && isControl(*first)) ++first;
    while (last > first && isControl(last[-1])) --last;
    return {first, last};
}

// The same rule over a view.
inline QStringView TrimControls(QStringView text) {
    const auto [first, last] = TrimControls(text.utf16(), text.utf16() + text.size());
    return QStringView(first, last - first);
}

}  // namespace kestova
