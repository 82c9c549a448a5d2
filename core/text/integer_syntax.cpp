// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/integer_syntax.h"

namespace kestova {

namespace {

// Gives -1 for anything but an ASCII hex digit, and ParseInteger then rejects the whole text.
int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

}  // namespace

std::optional<int32_t> ParseInteger(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    bool hex = false;
    // A lone "x" is a prefix too, so "x1F" is 31. A "0" counts as one only with an "x" after it,
    // so "0" alone stays decimal.
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }

    // An empty text, blanks, a bare sign and a bare prefix such as "$" or "0x" end here.
    if (i >= n) return std::nullopt;  // no digit at all

    if (hex) {
        uint64_t value = 0;
        for (; i < n; ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(digit);
            // Checked after each digit, so value is at most 0xFFFFFFFF before the next
            // multiplication and cannot overflow 64 bits, however many digits follow.
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        // The digits are a 32-bit pattern; a "-" negates the pattern's value.
        const uint32_t pattern = static_cast<uint32_t>(value);
        // Unsigned subtraction wraps: "-$1" gives 0xFFFFFFFF, which is -1, and "-$FFFFFFFF" gives
        // 1.
        const uint32_t result = negative ? 0u - pattern : pattern;
        return static_cast<int32_t>(result);
    }

    int64_t magnitude = 0;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9') return std::nullopt;
        magnitude = magnitude * 10 + (u - u'0');
        // Lets 2147483648 through, one above the positive limit, because "-2147483648" is valid;
        // the check after the sign rejects it without a minus.
        if (magnitude > 2147483648LL) return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t StrToIntDef(QStringView text, int32_t fallback) {
    return ParseInteger(text).value_or(fallback);
}

}  // namespace kestova
