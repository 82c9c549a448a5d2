// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/integer_syntax.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>

namespace kestova {
namespace {

// Runs ParseInteger over a table of texts, each with the number expected or nullopt where the text
// is no integer, and then checks that StrToIntDef puts the caller's default in place of such a
// failure. Keeping the expected value optional tells a refusal apart from every number, 0 and -1
// included.
struct IntegerCase {
    const char16_t* text;
    std::optional<int32_t> expected;
};

class IntegerSyntax : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerSyntax, ReadsTextByTheRule) {
    const IntegerCase& c = GetParam();
    // fromUtf16 without a length stops at the first NUL, so a case cannot contain one.
    EXPECT_EQ(ParseInteger(QString::fromUtf16(c.text)), c.expected)
        << QString::fromUtf16(c.text).toStdString();
}

// Decimal 2147483648 is out of range, yet 0x80000000 is accepted, since hexadecimal digits fill
// the 32 bits directly. A minus then negates the result: 0xFFFFFFFF is -1, so -0xFFFFFFFF is 1.
// Leading zeros do not count towards the width, but $100000000 needs a 33rd bit. The sign comes
// before the prefix, and only plain spaces may lead, not a tab or U+00A0.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerSyntax,
    ::testing::Values(
        // decimal, signs and leading blanks
        IntegerCase{u"0", 0}, IntegerCase{u"12", 12}, IntegerCase{u"+7", 7}, IntegerCase{u"-1", -1},
        IntegerCase{u"007", 7}, IntegerCase{u"   42", 42}, IntegerCase{u"  -3", -3},
        // range of a signed 32-bit integer
        IntegerCase{u"2147483647", 2147483647}, IntegerCase{u"-2147483648", INT32_MIN},
        IntegerCase{u"2147483648", std::nullopt}, IntegerCase{u"-2147483649", std::nullopt},
        IntegerCase{u"99999999999999999999", std::nullopt},
        // hexadecimal after each prefix, as a 32-bit pattern
        IntegerCase{u"0x1F", 31}, IntegerCase{u"0X1f", 31}, IntegerCase{u"$ff", 255}, IntegerCase{u"x10", 16},
        IntegerCase{u"X10", 16}, IntegerCase{u"$FFFFFFFF", -1}, IntegerCase{u"0x80000000", INT32_MIN},
        IntegerCase{u"-$10", -16}, IntegerCase{u"-0xFFFFFFFF", 1}, IntegerCase{u"$100000000", std::nullopt},
        IntegerCase{u"$00000000FF", 255},
        // not integers
        IntegerCase{u"", std::nullopt}, IntegerCase{u" ", std::nullopt}, IntegerCase{u"-", std::nullopt},
        IntegerCase{u"+", std::nullopt}, IntegerCase{u"12 ", std::nullopt}, IntegerCase{u"1.5", std::nullopt},
        IntegerCase{u"--1", std::nullopt}, IntegerCase{u"+-1", std::nullopt},
        IntegerCase{u"- 1", std::nullopt}, IntegerCase{u"$", std::nullopt}, IntegerCase{u"0x", std::nullopt},
        IntegerCase{u"$-1", std::nullopt}, IntegerCase{u"0xG", std::nullopt},
        IntegerCase{u"12a", std::nullopt}, IntegerCase{u"\t12", std::nullopt},
        IntegerCase{u"\u00a012", std::nullopt}, IntegerCase{u"\u0661", std::nullopt},
        IntegerCase{u"12;", std::nullopt}));

TEST(IntegerSyntaxDefault, FallsBackToTheCallersDefault) {
    EXPECT_EQ(StrToIntDef(u"", -1), -1);
    EXPECT_EQ(StrToIntDef(u"abc", 1), 1);
    // The default differs from the number in the text, so returning it by mistake would show.
    EXPECT_EQ(StrToIntDef(u"60", 1), 60);
}

}  // namespace
}  // namespace kestova
