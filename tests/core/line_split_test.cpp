#include "core/line_split.h"
#include "core/text_file.h"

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

// The cases are all ASCII, so their bytes must give the very same lines.
TEST_P(LineSplit, BytesSplitAsTheirText) {
    EXPECT_EQ(SplitBytes(GetParam().text.toLatin1()), GetParam().lines) << GetParam().text.toStdString();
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
