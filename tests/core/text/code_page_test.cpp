// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/code_page.h"
#include "core/errors.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

using namespace Qt::StringLiterals;

TEST(CodePage, OfCharacterSetNames) {
    // Names that are not recognised fall back to UTF-8. ISO-8859-15 begins with the whole of
    // ISO-8859-1, so matching by prefix would wrongly give Latin1.
    const std::pair<const char*, CodePage> cases[] = {
        {"UTF-8", CodePage::Utf8},          {"utf8", CodePage::Utf8},
        {"ANSI_X3.4-1968", CodePage::Utf8},                                // the C and POSIX locales
        {"ISO-8859-1", CodePage::Latin1},   {"iso88591", CodePage::Utf8},  // not a name glibc gives
        {"ISO-8859-15", CodePage::Utf8},    {"", CodePage::Utf8},
    };
    for (const auto& [name, codePage] : cases) EXPECT_EQ(CodePageOfCharacterSet(name), codePage) << name;
}

TEST(CodePage, Latin1HoldsEveryByteAndRefusesWhatItCannotHold) {
    QByteArray everyByte;
    // Starts at 0, so a NUL in the middle of a text must not end it either.
    for (int byte = 0; byte < 256; ++byte) everyByte += char(byte);
    const QString text = DecodeCodePage(everyByte, CodePage::Latin1);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0xE9], QChar(0xE9));
    EXPECT_EQ(EncodeCodePage(text, CodePage::Latin1), everyByte);

    // The second text starts with a character Latin-1 does hold, so the refusal must also come
    // after a good start.
    for (const QString& unheld : {u"\u20AC"_s, u"a\U0001F600"_s}) {
        try {
            EncodeCodePage(unheld, CodePage::Latin1);
            ADD_FAILURE() << "no error";
        } catch (const EEncodingError& error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(kNoMappingForUnicode));
        }
    }
}

// UTF-8 keeps each invalid byte as U+DCxx and gives it back.
TEST(CodePage, Utf8EscapesInvalidBytes) {
    // The literal is split because "\xE9b" would be read as one longer hexadecimal escape.
    const QByteArray bytes(
        "a\xE9"
        "b\xC3\xA9",
        5);
    const QString text = DecodeCodePage(bytes, CodePage::Utf8);
    // E9 opens a multi-byte sequence, but "b" cannot continue it, so E9 alone becomes U+DCE9 and
    // "b" is kept. C3 A9 is valid and becomes one character.
    EXPECT_EQ(text, u"a"_s + QChar(0xDCE9) + u"b\u00E9"_s);
    EXPECT_EQ(EncodeCodePage(text, CodePage::Utf8), bytes);
}

}  // namespace
}  // namespace kestova
