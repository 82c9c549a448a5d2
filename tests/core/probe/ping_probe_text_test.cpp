// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The probe's two text functions: the query it sends and the reading of the
// record it gets back.

#include "core/probe/ping_probe.h"
#include "core/probe/ping_text.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

// Checks the text on both sides of the exchange with two tables of cases and one joined test. The
// first table pairs a host with its expected string literal, which is set between this fixed head
// and the tail, so the comparison covers the whole query. The second pairs lines with the two
// values ParsePingText must read from them, where -1 means no readable value. The last test passes
// whole texts through SplitLines first.
const QString QueryHead =
    QStringLiteral("SELECT ResponseTime, StatusCode FROM Win32_PingStatus WHERE Address = ");
const QString QueryTail = QStringLiteral(" AND BufferSize = 32");

// literal carries its enclosing quotes and escapes and is compared as it stands.
struct QueryCase {
    QString host;
    QString literal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QueryCase. Without it a failing case would not be shown by its host.
void PrintTo(const QueryCase& c, std::ostream* out) {
    *out << c.host.toStdString();
}

class PingQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(PingQuery, PutsTheHostIntoOneStringLiteral) {
    EXPECT_EQ(BuildPingQuery(GetParam().host), QueryHead + GetParam().literal + QueryTail);
}

// Quotes and backslashes each gain one backslash, in a single view of the original text: \"
// becomes \\\". Escaping quotes first and backslashes afterwards would double the added backslash
// too and give \\\\", whose quote ends the literal early.
INSTANTIATE_TEST_SUITE_P(
    Hosts, PingQuery,
    ::testing::Values(QueryCase{"192.168.1.1", R"("192.168.1.1")"},
                      QueryCase{"www.example.com", R"("www.example.com")"}, QueryCase{"", R"("")"},
                      QueryCase{R"(a"b)", R"("a\"b")"}, QueryCase{R"(a\b)", R"("a\\b")"},
                      QueryCase{R"(\")", R"("\\\"")"},
                      QueryCase{R"(" AND BufferSize = 1 OR "x)", R"("\" AND BufferSize = 1 OR \"x")"},
                      // Blanks, controls and other characters stand unchanged; nothing is trimmed.
                      QueryCase{" h\tö ", "\" h\tö \""}, QueryCase{"'", R"("'")"}));

// name becomes part of the test's name through the generator at the end of the table, so it must
// be unique and made of letters and digits.
struct ParseCase {
    const char* name;
    QStringList lines;
    ProbeResult expected;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class PingText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PingText, ReadsBothValues) {
    const ProbeResult result = ParsePingText(GetParam().lines);
    // Compared one by one, so that a failure names the value that is wrong.
    EXPECT_EQ(result.ResponseTime, GetParam().expected.ResponseTime);
    EXPECT_EQ(result.StatusCode, GetParam().expected.StatusCode);
}

// A line counts for a name it contains if it also has an "=", and what follows the first "=" is
// the value. Semicolons are dropped from the value, so "1;2;" reads as 12, but not from the name:
// "Response;Time" matches nothing. The value then goes by the integer rule, which allows leading
// blanks but no trailing ones. Each matching line replaces the earlier value, even with -1, while
// "ResponseTime 9;" without "=" leaves the 3 before it alone.
INSTANTIATE_TEST_SUITE_P(
    Records, PingText,
    ::testing::Values(
        ParseCase{"TabIndented", {"\tResponseTime = 12;", "\tStatusCode = 0;"}, {12, 0}},
        ParseCase{"NoResponseTime", {"\tAddress = \"h\";", "\tStatusCode = 0;"}, {-1, 0}},
        ParseCase{"NoLines", {}, {-1, -1}},
        ParseCase{"BlankBeforeSemicolon", {"ResponseTime = 12 ;", "StatusCode = 0;"}, {-1, 0}},
        ParseCase{"BlankAfterEqualsIsAllowed", {"ResponseTime =      5;"}, {5, -1}},
        ParseCase{"LowerCaseName", {"responsetime = 12;", "statuscode = 0;"}, {-1, -1}},
        ParseCase{"NameWithoutEquals", {"ResponseTime = 3;", "ResponseTime 9;", "StatusCode"}, {3, -1}},
        ParseCase{"LaterLineWins", {"ResponseTime = 3;", "ResponseTime = 4;"}, {4, -1}},
        ParseCase{"LaterNonIntegerGivesMinusOne", {"ResponseTime = 3;", "ResponseTime = abc;"}, {-1, -1}},
        ParseCase{"Hexadecimal", {"ResponseTime = 0x1F;", "StatusCode = $10;"}, {31, 16}},
        ParseCase{"PlusSign", {"ResponseTime = +7;"}, {7, -1}},
        ParseCase{"OutOfRange", {"ResponseTime = 2147483648;", "StatusCode = -2147483648;"}, {-1, INT32_MIN}},
        ParseCase{"BothNamesOneLine", {"ResponseTimeStatusCode = 8;"}, {8, 8}},
        // The name may stand anywhere; the first "=" is the one that counts.
        ParseCase{"NameAnywhere", {"xResponseTimex = 5;", "a=b=StatusCode"}, {5, -1}},
        ParseCase{"EverySemicolonRemoved", {";Response;Time = ;1;2;", "StatusCode = 1;;"}, {-1, 1}},
        ParseCase{"SemicolonsInsideValue", {"ResponseTime = 1;2;"}, {12, -1}},
        // Codes 32 and below go at both ends, other characters stay.
        ParseCase{"ControlsTrimmed", {"\x01\x1f ResponseTime = 6;\r\t", "\v StatusCode = 2;\x1f"}, {6, 2}},
        ParseCase{"DeleteIsNotTrimmed", {"StatusCode = 2;\x7f"}, {-1, -1}},
        ParseCase{"NoBreakSpaceIsNoBlank", {QString::fromUtf16(u"ResponseTime =\u00a06;")}, {-1, -1}},
        ParseCase{"EmptyValue", {"StatusCode = 4;", "StatusCode =;"}, {-1, -1}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(PingText, SplitsLikeTheRecordTextRule) {
    // LF alone, CR alone and CR LF all end a line; a NUL ends the text.
    for (const QString& text : {QStringLiteral("ResponseTime = 12;\r\nStatusCode = 0;\r\n"),
                                QStringLiteral("ResponseTime = 12;\nStatusCode = 0;"),
                                QStringLiteral("ResponseTime = 12;\rStatusCode = 0;\r")}) {
        EXPECT_EQ(ParsePingText(SplitLines(text)), (ProbeResult{12, 0})) << text.toStdString();
    }
    // The length is given because fromUtf16 would otherwise stop at the NUL and leave nothing
    // behind it to test. It is 15 units, the LF, the NUL and 18 more, 35 in all.
    const QString cut = QString::fromUtf16(u"StatusCode = 0;\n\0ResponseTime = 12;", 35);
    EXPECT_EQ(ParsePingText(SplitLines(cut)), (ProbeResult{-1, 0}));
    EXPECT_EQ(ParsePingText(SplitLines(QString())), ProbeResult{});
}

}  // namespace
}  // namespace kestova
