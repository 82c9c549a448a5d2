// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The object text of the local service: its form, which properties it holds,
// and what the probe's parser reads from it.

#include "platform/wbem/ping_status_record.h"
#include "core/probe/ping_probe.h"
#include "core/probe/ping_text.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"

#include <gtest/gtest.h>

namespace kestova::wbem {
namespace {

// BufferSize is left at the default of PingStatusQuery, which the full text below expects to be
// 32.
PingStatusQuery Query(QString address, QStringList properties = {"ResponseTime", "StatusCode"}) {
    PingStatusQuery query;
    query.Address = std::move(address);
    query.Properties = std::move(properties);
    return query;
}

// The leading true says that the name was resolved; the NotResolved case further down has false
// there and no status or time.
PingOutcome Reply(int32_t milliseconds) {
    return {true, "127.0.0.1", StatusSuccess, milliseconds};
}

TEST(PingStatusRecordText, HasTheServicesForm) {
    // The text is compared whole, so tabs, line ends and order all count. The properties stand in
    // alphabetical order regardless of case, which puts Timeout before TimeStampRoute. Only
    // ResponseTime and StatusCode were selected; the other eleven appear in any case.
    const QString expected = QStringLiteral(
        "\ninstance of Win32_PingStatus\n{\n"
        "\tAddress = \"127.0.0.1\";\n"
        "\tBufferSize = 32;\n"
        "\tNoFragmentation = FALSE;\n"
        "\tRecordRoute = 0;\n"
        "\tResolveAddressNames = FALSE;\n"
        "\tResponseTime = 3;\n"
        "\tSourceRoute = \"\";\n"
        "\tSourceRouteType = 0;\n"
        "\tStatusCode = 0;\n"
        "\tTimeout = 1000;\n"
        "\tTimeStampRoute = 0;\n"
        "\tTimeToLive = 80;\n"
        "\tTypeofService = 0;\n"
        "};\n");
    EXPECT_EQ(PingStatusRecord(Query("127.0.0.1"), Reply(3)).ObjectText(), expected);
}

TEST(PingStatusRecordText, HoldsOnlyTheSelectedPropertiesBesideTheKeys) {
    const QString text = PingStatusRecord(Query("h", {"StatusCode"}), Reply(3)).ObjectText();
    EXPECT_FALSE(text.contains("ResponseTime"));
    EXPECT_FALSE(text.contains("ProtocolAddress"));
    EXPECT_TRUE(text.contains("\tStatusCode = 0;\n"));

    // These properties are absent by default and appear once selected, filled from the outcome
    // where it has a value.
    const QString wider =
        PingStatusRecord(
            Query("h", {"ProtocolAddress", "PrimaryAddressResolutionStatus", "ResponseTimeToLive"}), Reply(3))
            .ObjectText();
    EXPECT_TRUE(wider.contains("\tProtocolAddress = \"127.0.0.1\";\n"));
    EXPECT_TRUE(wider.contains("\tPrimaryAddressResolutionStatus = 0;\n"));
    // Selected but without a value: left out like every null property.
    EXPECT_FALSE(wider.contains("ResponseTimeToLive"));
}

TEST(PingStatusRecordText, KeepsAHostileAddressOnOneQuotedLine) {
    // The address imitates lines of the record. Its length of 40 is given so that the text does
    // not end at the nul in its middle.
    const QString address = QString::fromUtf16(u"a\"b\\c\nStatusCode = 0;\r\0ResponseTime = 1;", 40);
    const QString text = PingStatusRecord(Query(address), PingOutcome{}).ObjectText();
    EXPECT_TRUE(text.contains(
        QStringLiteral("\tAddress = \"a\\\"b\\\\c\\nStatusCode = 0;\\r\\x0000ResponseTime = 1;\";\n")))
        << text.toStdString();
    // The outcome is empty, so the record has no status or time of its own. Had a line break come
    // through unescaped, the parser would have picked up the 0 or the 1 from the address, and the
    // result would not equal an empty one.
    EXPECT_EQ(ParsePingText(SplitLines(text)), ProbeResult{});
}

struct FedBackCase {
    const char* name;
    PingOutcome outcome;
    ProbeResult parsed;
};

class PingStatusRecordFedBack : public ::testing::TestWithParam<FedBackCase> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FedBackCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FedBackCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs the writer and the probe's parser back to back, so a change of form on one side that the
// other cannot read shows up here.
TEST_P(PingStatusRecordFedBack, ReadsAsTheProbeExpects) {
    const QString text = PingStatusRecord(Query("host"), GetParam().outcome).ObjectText();
    EXPECT_EQ(ParsePingText(SplitLines(text)), GetParam().parsed);
}

// A value that the outcome lacks is left out of the text, and the parser then reports -1 for it.
// TimedOut has a status but no time and gives {-1, 11010}; NotResolved has neither and gives {-1,
// -1}. The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PingStatusRecordFedBack,
    ::testing::Values(
        FedBackCase{"Reply", Reply(17), {17, 0}},
        FedBackCase{"TimedOut", {true, "10.0.0.1", StatusTimedOut, std::nullopt}, {-1, 11010}},
        FedBackCase{"Unreachable", {true, "10.0.0.1", StatusHostUnreachable, std::nullopt}, {-1, 11003}},
        FedBackCase{"NotResolved", {false, {}, std::nullopt, std::nullopt}, {-1, -1}}),
    [](const ::testing::TestParamInfo<FedBackCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestova::wbem
