// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/line_split.h"
#include "core/text/text_file.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

struct SplitCase {
    QString text;
    QStringList lines;
};

// The lines ForEachLine finds in bytes, each byte read as its character.
QStringList SplitBytes(const QByteArray& bytes) {
    QStringList lines;
    ForEachLine(
        bytes.constData(), bytes.constData() + bytes.size(),
        [&](const char* start, qsizetype length) { lines.append(QString::fromLatin1(start, length)); });
    return lines;
}

class LineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplit, SplitsAtEveryKindOfBreak) {
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines) << GetParam().text.toStdString();
}

// The text cut into two pieces at every place, and into pieces of one
// character each: the pieces must give the lines of the whole.
TEST_P(LineSplit, PiecesGiveTheLinesOfTheWhole) {
    const QString& text = GetParam().text;
    const auto linesOfPieces = [](const QList<QStringView>& pieces) {
        QStringList lines;
        const auto onLine = [&](const char16_t* start, qsizetype length) {
            lines.append(QStringView(start, length).toString());
        };
        PieceLines splitter(1000);
        for (QStringView piece : pieces)
            if (!splitter.Add(piece, onLine)) return lines;
        splitter.Finish(onLine);
        return lines;
    };
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        EXPECT_EQ(linesOfPieces({QStringView(text).first(cut), QStringView(text).sliced(cut)}),
                  GetParam().lines)
            << cut;
    }
    QList<QStringView> characters;
    for (qsizetype i = 0; i < text.size(); ++i) characters.append(QStringView(text).sliced(i, 1));
    EXPECT_EQ(linesOfPieces(characters), GetParam().lines);
}

// The cases are all ASCII, so their bytes must give the very same lines.
TEST_P(LineSplit, BytesSplitAsTheirText) {
    EXPECT_EQ(SplitBytes(GetParam().text.toLatin1()), GetParam().lines) << GetParam().text.toStdString();
}

// Of a long line only the first units are kept, wherever the pieces end.
TEST(LineSplitPieces, KeepOnlyTheStartOfALongLine) {
    QStringList lines;
    const auto onLine = [&](const char16_t* start, qsizetype length) {
        lines.append(QStringView(start, length).toString());
    };
    PieceLines splitter(5);
    EXPECT_TRUE(splitter.Add(u"abc", onLine));
    EXPECT_TRUE(splitter.Add(u"defgh\r", onLine));
    EXPECT_TRUE(splitter.Add(u"\nxy", onLine));
    EXPECT_TRUE(splitter.Add(u"z0123456789", onLine));
    splitter.Finish(onLine);
    EXPECT_EQ(lines, (QStringList{"abcde", "xyz01"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineSplit,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\nb\r\n", {"a", "b"}},
        SplitCase{"a\nb\n", {"a", "b"}}, SplitCase{"a\rb\r", {"a", "b"}}, SplitCase{"a\r\nb", {"a", "b"}},
        SplitCase{"a\n\nb", {"a", "", "b"}}, SplitCase{"a\r\rb", {"a", "", "b"}},
        SplitCase{"a\n\r\nb", {"a", "", "b"}}, SplitCase{"a\r\n\r\n", {"a", ""}}, SplitCase{"\r\n", {""}},
        SplitCase{"\n\n", {"", ""}}, SplitCase{"a\n\rb", {"a", "", "b"}},
        SplitCase{QString::fromUtf16(u"a\r\nb\0c\r\nd", 10), {"a", "b"}},
        SplitCase{QString::fromUtf16(u"\0abc", 4), {}},
        // Breaks and NULs on and across the edges of eight-character blocks.
        SplitCase{"0123456\r\n89abcdef", {"0123456", "89abcdef"}},
        SplitCase{"01234567\n\r89abcdefghijklmnop\r", {"01234567", "", "89abcdefghijklmnop"}},
        SplitCase{QString::fromUtf16(u"0123456789abcdef\0\r\nx", 20), {"0123456789abcdef"}},
        SplitCase{"0123456789abcdefghijklmnopqrstuvwxyz", {"0123456789abcdefghijklmnopqrstuvwxyz"}},
        // The same on the edges of sixteen-byte blocks.
        SplitCase{"0123456789abcde\r\nghijklmnopqrstuvwxyz", {"0123456789abcde", "ghijklmnopqrstuvwxyz"}},
        SplitCase{"0123456789abcde\rghijklmnopqrstu\n\r", {"0123456789abcde", "ghijklmnopqrstu", ""}},
        SplitCase{"0123456789abcdef\n", {"0123456789abcdef"}},
        SplitCase{QString::fromUtf16(u"0123456789abcdefghijklmnopqrstu\0v\r\n", 35),
                  {"0123456789abcdefghijklmnopqrstu"}}));

}  // namespace
}  // namespace kestova
