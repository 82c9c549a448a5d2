// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The probe's exchange with the service, against fakes: the order of calls,
// only the first object, silence and -1 on every failure, nothing left alive.

#include "core/probe/ping_probe.h"
#include "core/probe/ping_text.h"
#include "tests/support/stand_in_service.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

using test::StandInService;

// The host holds a quote, so the recorded query equals the expected one only if it went through
// the same escaping as BuildPingQuery. How that escaping should look is pinned in the text tests,
// not here.
TEST(PingExchange, ReadsTheRecordOfTheQueryItSent) {
    StandInService service;
    service.Objects = {StandInService::Record(12, 0)};
    EXPECT_EQ(QueryPingStatus(service.Factory(), QStringLiteral("host\"1")), (ProbeResult{12, 0}));
    EXPECT_EQ(service.Server, ".");
    EXPECT_EQ(service.NameSpace, "root\\cimv2");
    EXPECT_EQ(service.Language, "WQL");
    EXPECT_EQ(service.Query, BuildPingQuery(QStringLiteral("host\"1")));
    EXPECT_EQ(service.Alive, 0);
    EXPECT_EQ(service.Created, 5);  // locator, services, set, enumerator, object
}

// The two records differ in both values, so a later one overwriting the first would show up in the
// result.
TEST(PingExchange, ReadsOnlyTheFirstOfSeveralObjects) {
    StandInService service;
    service.Objects = {QStringLiteral("\tResponseTime = 1;\n\tStatusCode = 0;"),
                       QStringLiteral("\tResponseTime = 2;\n\tStatusCode = 11010;")};
    EXPECT_EQ(QueryPingStatus(service.Factory(), QStringLiteral("h")), (ProbeResult{1, 0}));
    // The result alone could not tell a reader that fetches the second object and drops it. The
    // counters do: one element asked for, one text read.
    EXPECT_EQ(service.ElementsHandedOut, 1);
    EXPECT_EQ(service.TextsRead, 1);
    EXPECT_EQ(service.Alive, 0);
}

TEST(PingExchange, AnEmptyResultGivesNoValues) {
    StandInService service;
    service.Objects.clear();
    // ProbeResult{} is -1 for both values, the same as a record in which neither name was found.
    EXPECT_EQ(QueryPingStatus(service.Factory(), QStringLiteral("h")), ProbeResult{});
    EXPECT_EQ(service.Alive, 0);
}

TEST(PingExchange, AMissingOrMalformedValueIsMinusOneAlone) {
    StandInService service;
    // Dropping the semicolon from "11003 ;" leaves "11003 ", and a trailing blank makes that no
    // integer. StatusCode becomes -1 while ResponseTime, read on its own, stays 7.
    service.Objects = {QStringLiteral(
        "instance of Win32_PingStatus\r\n{\r\n\tStatusCode = 11003 ;\r\n\tResponseTime = 7;\r\n};")};
    EXPECT_EQ(QueryPingStatus(service.Factory(), QStringLiteral("h")), (ProbeResult{7, -1}));
}

TEST(PingExchange, WithoutAFactoryGivesNoValues) {
    EXPECT_EQ(QueryPingStatus(SWbemLocatorFactory(), QStringLiteral("h")), ProbeResult{});
}

using FailureCase = std::tuple<StandInService::Step, StandInService::Failure>;

class PingExchangeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PingExchangeFailure, EndsSilentlyWithNoValuesAndReleasesEverything) {
    StandInService service;
    service.FailingStep = std::get<0>(GetParam());
    service.Kind = std::get<1>(GetParam());
    // Starts at values no failure may give: if the call threw before assigning, {5, 5} would
    // remain and the comparison below would fail too.
    ProbeResult result{5, 5};
    EXPECT_NO_THROW(result = QueryPingStatus(service.Factory(), QStringLiteral("h")));
    EXPECT_EQ(result, ProbeResult{});
    EXPECT_EQ(service.Alive, 0);
}

// Six steps times five kinds of failure make 30 cases, each with a fresh service.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, PingExchangeFailure,
    ::testing::Combine(
        ::testing::Values(StandInService::Step::CreateLocator, StandInService::Step::ConnectServer,
                          StandInService::Step::ExecQuery, StandInService::Step::NewEnum,
                          StandInService::Step::Next, StandInService::Step::GetObjectText),
        ::testing::Values(StandInService::Failure::ErrorCode, StandInService::Failure::NullResult,
                          StandInService::Failure::StandardError, StandInService::Failure::Integer,
                          StandInService::Failure::Foreign)));

// Combine with a single kind still yields the tuple that FailureCase asks for, so these two cases
// run through the same test body.
INSTANTIATE_TEST_SUITE_P(
    WrongInterface, PingExchangeFailure,
    ::testing::Combine(::testing::Values(StandInService::Step::EnumeratorLacksEnumVariant,
                                         StandInService::Step::ElementLacksObject),
                       ::testing::Values(StandInService::Failure::ErrorCode)));

}  // namespace
}  // namespace kestova
