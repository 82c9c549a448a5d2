// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// How the program reads a text as a signed 32-bit integer: the values of the
// ping-status record and the interval field.
//
//   blanks (code 32 only), at most one sign directly before the number, then
//   decimal digits (within -2147483648..2147483647) or one of the prefixes
//   "$", "x", "X", "0x", "0X" with hex digits up to FFFFFFFF taken as a 32-bit
//   two's-complement pattern (a "-" negates it), and nothing after.

#include <QStringView>
#include <cstdint>
#include <optional>

namespace kestova {

std::optional<int32_t> ParseInteger(QStringView text);

// The text's integer, or `fallback` when the text is no integer.
int32_t StrToIntDef(QStringView text, int32_t fallback);

}  // namespace kestova
