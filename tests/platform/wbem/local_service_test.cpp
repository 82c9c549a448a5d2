// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The local service end to end, on loopback only. The cases that need another
// network setting or user run in a private network namespace; they skip when
// the namespace cannot be had (not root, no unshare).

#include "core/probe/ping_probe.h"
#include "core/probe/ping_text.h"
#include "platform/net/icmp_echo.h"
#include "platform/wbem/local_locator.h"
#include "platform/wbem/local_services.h"
#include "tests/support/wbem_private_network.h"

#include <gtest/gtest.h>
#include <chrono>

namespace kestova::wbem {
namespace {

using test::PrivateNetwork;
using test::RunInPrivateNetwork;

// A loopback reply takes well under a millisecond, but a loaded machine (or a
// sanitizer build) can make it one or two: any time under 100 ms reads "fast".
std::string Describe(const ProbeResult& result) {
    // The lower bound keeps the -1 of a missing reply from passing as a quick one. So {3, 0} reads
    // "fast 0", {250, 0} reads "250 0" and {-1, 11010} reads "-1 11010".
    const bool fast = result.ResponseTime >= 0 && result.ResponseTime < 100;
    return (fast ? std::string("fast") : std::to_string(result.ResponseTime)) + " " +
           std::to_string(result.StatusCode);
}

// Probes from the child and says what it got, with the kind of IPv4 socket the
// connection could open.
std::string ProbeAndDescribe(const QString& host) {
    // The socket's kind is used as an index, so these names must stay in the order of the enum's
    // values.
    const char* kinds[] = {"none", "datagram", "raw"};
    const std::string kind = kinds[int(net::IcmpSocket::Open(AF_INET).Kind())];
    return Describe(QueryPingStatus(LocalWbemLocator(), host)) + " " + kind;
}

// GTEST_SKIP returns from the function it stands in, so this has to be a macro: in a helper
// function it would leave only the helper. The argument is evaluated twice, so pass a variable and
// not the call that starts the child.
#define RUN_OR_SKIP(run)                              \
    do {                                              \
        if (!(run).Ran) GTEST_SKIP() << (run).Reason; \
    } while (false)

TEST(LocalService, LoopbackAnswers) {
    if (!net::IcmpSocket::Open(AF_INET).IsOpen()) GTEST_SKIP() << "no ICMP socket for this user";
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}) {
        const ProbeResult result = QueryPingStatus(LocalWbemLocator(), host);
        EXPECT_EQ(result.StatusCode, 0) << host.toStdString();
        EXPECT_GE(result.ResponseTime, 0) << host.toStdString();
        // The upper bound is the one second after which a silent host counts as timed out.
        EXPECT_LT(result.ResponseTime, 1000) << host.toStdString();
    }
}

TEST(LocalService, RefusesAQueryItDoesNotKnow) {
    std::unique_ptr<ISWbemLocator> locator;
    ASSERT_EQ(LocalWbemLocator()(locator), S_OK);
    std::unique_ptr<ISWbemServices> services;
    if (locator->ConnectServer(".", "root\\cimv2", {}, {}, {}, {}, 0, services) != S_OK)
        GTEST_SKIP() << "no ICMP socket for this user";
    std::unique_ptr<ISWbemObjectSet> set;
    // The three refusals differ: here the WHERE clause is missing, next the form is right but the
    // class is another, and last the query is good but the language is not WQL. They share one
    // set, so the final check shows that none of them left an object behind.
    EXPECT_EQ(services->ExecQuery("SELECT * FROM Win32_PingStatus", "WQL", 0, set), WBEM_E_INVALID_QUERY);
    EXPECT_EQ(
        services->ExecQuery("SELECT StatusCode FROM Win32_Process WHERE Address = \"h\" AND BufferSize = 1",
                            "WQL", 0, set),
        WBEM_E_INVALID_CLASS);
    EXPECT_EQ(services->ExecQuery(BuildPingQuery("127.0.0.1"), "SQL", 0, set), WBEM_E_INVALID_QUERY);
    EXPECT_FALSE(set);
}

TEST(LocalService, ALargePayloadIsAnsweredToo) {
    // The lambda runs in a child, so it returns its findings as text and the test compares that
    // text afterwards. The other namespace cases work the same way.
    const test::ChildRun run = RunInPrivateNetwork({}, [] {
        const net::IcmpSocket socket = net::IcmpSocket::Open(AF_INET);
        net::IpAddress loopback;
        loopback.Bytes = {127, 0, 0, 1};
        std::string out;
        // The sizes run from an empty payload to 65500, just below the 65501 that the query parser
        // refuses. Each adds its status and a space, hence the trailing space in the expected
        // text.
        for (uint32_t size : {0u, 1u, 1472u, 65500u})
            out += std::to_string(net::SendEcho(socket, loopback, size).StatusCode) + " ";
        return out;
    });
    RUN_OR_SKIP(run);
    EXPECT_EQ(run.Output, "0 0 0 0 ");
}

TEST(LocalService, NamesThatDoNotResolveGiveNoValues) {
    // Inside the namespace no lookup can leave the machine.
    const test::ChildRun run = RunInPrivateNetwork({}, [] {
        std::string out;
        for (const QString& host :
             {QString(), QStringLiteral("nosuch.invalid"), QStringLiteral("-c 1000"),
              QStringLiteral("127.0.0.1; rm -rf ~"), QString(10000, u'x'),
              QString::fromUtf16(u"127.0.0.1\0tail", 14), QStringLiteral("h\u00f6st.invalid")})
            out += Describe(QueryPingStatus(LocalWbemLocator(), host)) + "|";
        return out;
    });
    RUN_OR_SKIP(run);
    // One "-1 -1" for each of the seven hosts. A name without an address has no status either,
    // unlike a host that stays silent, which gives -1 with 11010.
    EXPECT_EQ(run.Output, "-1 -1|-1 -1|-1 -1|-1 -1|-1 -1|-1 -1|-1 -1|");
}

TEST(LocalService, SilentLoopbackTimesOutAfterOneSecond) {
    PrivateNetwork network;
    network.IgnoreEchoRequests = true;
    const test::ChildRun run = RunInPrivateNetwork(network, [] {
        std::string out;
        for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}) {
            const auto start = std::chrono::steady_clock::now();
            const ProbeResult result = QueryPingStatus(LocalWbemLocator(), host);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            // The lower bound allows 10 ms of slack below the second. The upper one is wide so
            // that a loaded machine does not fail the test, yet it still catches a wait that goes
            // on far too long.
            const bool aboutOneSecond =
                elapsed >= std::chrono::milliseconds(990) && elapsed < std::chrono::seconds(5);
            out += Describe(result) + (aboutOneSecond ? " waited|" : " did not wait one second|");
        }
        return out;
    });
    RUN_OR_SKIP(run);
    EXPECT_EQ(run.Output, "-1 11010 waited|-1 11010 waited|");
}

TEST(LocalService, AnUnprivilegedUserPingsThroughTheDatagramSocket) {
    PrivateNetwork network;
    // This is the range of group ids that Linux lets open datagram ICMP sockets, here wide enough
    // for the user without privileges. The raw kind needs a privilege this user lacks, so
    // "datagram" is the only kind that can succeed.
    network.PingGroupRange = "0 2147483647";
    network.AsNobody = true;
    const test::ChildRun run = RunInPrivateNetwork(
        network, [] { return ProbeAndDescribe("127.0.0.1") + "|" + ProbeAndDescribe("::1"); });
    RUN_OR_SKIP(run);
    EXPECT_EQ(run.Output, "fast 0 datagram|fast 0 datagram");
}

TEST(LocalService, RootFallsBackToTheRawSocket) {
    PrivateNetwork network;
    // A range whose lower end lies above its upper end holds no group, so even root is denied the
    // datagram socket and only the raw one is left.
    network.PingGroupRange = "1 0";
    const test::ChildRun run = RunInPrivateNetwork(network, [] { return ProbeAndDescribe("127.0.0.1"); });
    RUN_OR_SKIP(run);
    EXPECT_EQ(run.Output, "fast 0 raw");
}

TEST(LocalService, WithoutAnyICMPSocketTheConnectionFails) {
    PrivateNetwork network;
    network.PingGroupRange = "1 0";
    // The empty range closes the datagram way and the unprivileged user the raw one, so no kind of
    // socket remains.
    network.AsNobody = true;
    const test::ChildRun run = RunInPrivateNetwork(network, [] {
        std::unique_ptr<ISWbemLocator> locator;
        // The connection is also made by hand, because QueryPingStatus reports a failure only as
        // -1 -1 and would hide the error code that is checked here.
        LocalWbemLocator()(locator);
        std::unique_ptr<ISWbemServices> services;
        const HRESULT connected = locator->ConnectServer(".", "root\\cimv2", {}, {}, {}, {}, 0, services);
        return ProbeAndDescribe("127.0.0.1") + (connected == WBEM_E_ACCESS_DENIED ? " denied" : " connected");
    });
    RUN_OR_SKIP(run);
    EXPECT_EQ(run.Output, "-1 -1 none denied");
}

}  // namespace
}  // namespace kestova::wbem
