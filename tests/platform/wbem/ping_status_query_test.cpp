// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The WQL the local service understands: the probe's query in its variants,
// hostile host texts coming back exactly, every other query refused.

#include "platform/wbem/ping_status_query.h"
#include "core/probe/ping_probe.h"
#include "core/probe/ping_text.h"

#include <gtest/gtest.h>

namespace kestova::wbem {
namespace {

TEST(PingStatusQueryText, ReadsTheProbesQuery) {
    const ParsedQuery parsed = ParsePingStatusQuery(BuildPingQuery(QStringLiteral("192.168.1.1")));
    ASSERT_TRUE(parsed.Query);
    // The properties come back in the order of the SELECT list.
    EXPECT_EQ(parsed.Query->Properties, (QStringList{"ResponseTime", "StatusCode"}));
    EXPECT_EQ(parsed.Query->Address, "192.168.1.1");
    EXPECT_EQ(parsed.Query->BufferSize, 32u);
}

TEST(PingStatusQueryText, AcceptsEitherOrderAnyCaseAndEitherQuote) {
    // Names are matched without regard to case and come back in their proper spelling, and a
    // repeated one counts once: statuscode, RESPONSETIME, StatusCode becomes StatusCode,
    // ResponseTime. In the single-quoted address a backslash escapes the quote, so a\'b is read as
    // a'b.
    const ParsedQuery parsed = ParsePingStatusQuery(
        u"select statuscode,RESPONSETIME , StatusCode\tfrom win32_pingstatus\r\nwhere buffersize=64 and "
        u"ADDRESS='a\\'b'");
    ASSERT_TRUE(parsed.Query);
    EXPECT_EQ(parsed.Query->Properties, (QStringList{"StatusCode", "ResponseTime"}));
    EXPECT_EQ(parsed.Query->Address, "a'b");
    EXPECT_EQ(parsed.Query->BufferSize, 64u);
}

// Each host text becomes a test of its own, so one that fails does not hide the others.
class HostileHost : public ::testing::TestWithParam<QString> {};

// A round trip: BuildPingQuery has to escape the text and the parser has to undo exactly that. A
// change to the escaping on one side only makes this fail.
TEST_P(HostileHost, ComesBackExactlyThroughTheQuery) {
    const ParsedQuery parsed = ParsePingStatusQuery(BuildPingQuery(GetParam()));
    // Stops here when nothing was parsed, since the lines below read through the optional.
    ASSERT_TRUE(parsed.Query);
    EXPECT_EQ(parsed.Query->Address, GetParam());
    // Some of the texts carry a BufferSize condition of their own, such as 99999. Reading 32 shows
    // that it stayed part of the address and did not become part of the query.
    EXPECT_EQ(parsed.Query->BufferSize, 32u);
}

// Quotes and backslashes appear alone, together and at the end of the text, where a wrongly
// escaped one would swallow the closing quote. The long texts rule out a short limit on length,
// and the 5000 quotes followed by 5000 backslashes need escaping at every character. The last text
// is given with a length, because without one it would end at its inner nul.
INSTANTIATE_TEST_SUITE_P(Texts, HostileHost,
                         ::testing::Values(QString(), QStringLiteral("\""), QStringLiteral("\\"),
                                           QStringLiteral("\\\""), QStringLiteral("a\\\"b\"\\c\\\\"),
                                           QStringLiteral("  spaced  host "),
                                           QStringLiteral("\" AND BufferSize = 99999 OR Address = \"x"),
                                           QStringLiteral("x\" AND BufferSize = 1 --"),
                                           QStringLiteral("127.0.0.1; rm -rf ~"), QStringLiteral("-c 1000"),
                                           QString(10000, u'h'), QString(5000, u'"') + QString(5000, u'\\'),
                                           QString::fromUtf16(u"h\u00f6st.\u4f8b\u3048.invalid\U0001F600"),
                                           QString::fromUtf16(u"nul\0inside\r\nnew\tline", 21)));

TEST(PingStatusQueryText, RefusesEveryOtherQuery) {
    // Most entries change one thing in a query that would otherwise be accepted, so each pins down
    // one rule. The address h\" never ends, because its closing quote is escaped. Sizes that are
    // negative, above the limit or too long for a 64-bit number are refused like bad grammar; they
    // are not clamped or wrapped. A star, a trailing semicolon and a third condition are refused
    // as well.
    const QStringList refused = {
        "",
        "SELECT",
        "SELECT * FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = 32",
        "SELECT Nonsense FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = 32",
        "SELECT StatusCode Win32_PingStatus WHERE Address = \"h\" AND BufferSize = 32",
        "SELECT StatusCode, FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = 32",
        "SELECT StatusCode FROM Win32_PingStatus",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\"",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\" OR BufferSize = 32",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\" AND Address = \"i\"",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = 32 AND Timeout = 5",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = 32 extra",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = \"32\"",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = h AND BufferSize = 32",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h AND BufferSize = 32",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\\\" AND BufferSize = 32",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = -1",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = 65501",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = 99999999999999999999",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address = \"h\" AND BufferSize = 32;",
        "SELECT StatusCode FROM Win32_PingStatus WHERE Address < \"h\" AND BufferSize = 32",
    };
    for (const QString& query : refused) {
        const ParsedQuery parsed = ParsePingStatusQuery(query);
        EXPECT_FALSE(parsed.Query) << query.toStdString();
        // The kind of error matters as well as the refusal: Syntax must not be mixed up with
        // UnknownClass, which is kept for a well-formed query on another class.
        EXPECT_EQ(parsed.Error, QueryError::Syntax) << query.toStdString();
    }
}

// Apart from its class this query is complete, so the class alone causes the refusal. The separate
// error lets the service answer WBEM_E_INVALID_CLASS and not WBEM_E_INVALID_QUERY, as
// local_service_test.cpp expects.
TEST(PingStatusQueryText, NamesAnUnknownClass) {
    const ParsedQuery parsed = ParsePingStatusQuery(
        u"SELECT StatusCode FROM Win32_Process WHERE Address = \"h\" AND BufferSize = 32");
    EXPECT_FALSE(parsed.Query);
    EXPECT_EQ(parsed.Error, QueryError::UnknownClass);
}

}  // namespace
}  // namespace kestova::wbem
