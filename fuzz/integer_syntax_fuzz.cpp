// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The integer syntax against a second, deliberately plain reading of the same
// rule: a regular expression for the shape, then the digits' value with its
// range. Any disagreement (or a sanitizer report) is a finding.

#include "core/text/integer_syntax.h"
#include "fuzz/fuzz_support.h"

#include <optional>
#include <regex>
#include <string>

namespace {

// Value of a digit string in the given base, or nothing above `limit`.
std::optional<uint64_t> DigitsValue(const std::string& digits, int base, uint64_t limit) {
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > limit) return std::nullopt;
    }
    return value;
}

std::optional<int32_t> Reference(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 128 || c.unicode() == 0) return std::nullopt;
    static const std::regex shape("^ *([+-]?)(?:([0-9]+)|(?:\\$|x|X|0x|0X)([0-9A-Fa-f]+))$");
    const std::string ascii = text.toStdString();
    std::smatch match;
    if (!std::regex_match(ascii, match, shape)) return std::nullopt;
    const bool negative = match[1] == "-";
    if (match[2].matched) {
        const auto magnitude = DigitsValue(match[2], 10, 2147483648ull);
        if (!magnitude || (!negative && *magnitude == 2147483648ull)) return std::nullopt;
        return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude)
                                             : static_cast<int64_t>(*magnitude));
    }
    const auto pattern = DigitsValue(match[3], 16, 0xFFFFFFFFull);
    if (!pattern) return std::nullopt;
    const uint32_t bits = static_cast<uint32_t>(*pattern);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Short texts are where the syntax lives; the regular expression would
    // only slow long ones down.
    if (size > 64) return 0;
    const QString text = kestova::fuzz::Latin1Text(data, size);
    KESTOVA_FUZZ_CHECK(kestova::ParseInteger(text) == Reference(text));
    KESTOVA_FUZZ_CHECK(kestova::StrToIntDef(text, 77) == Reference(text).value_or(77));

    // Any UTF-16 text, surrogates and NUL included, must not upset it either.
    const QString wide = kestova::fuzz::Utf16Text(data, size);
    if (!kestova::fuzz::Latin1Text(data, size).isEmpty()) (void)kestova::ParseInteger(wide);
    return 0;
}
