// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The local service's waits and their bounds: a slow reply is timed as it
// arrives, and a resolver that never answers costs a probe one second, each
// on loopback inside a private network namespace (as root; the cases skip
// without it). The window runs these waits on its probe's worker thread.

#include "core/probe/ping_probe.h"
#include "platform/wbem/local_locator.h"
#include "tests/support/loopback_responders.h"
#include "tests/support/wbem_private_network.h"

#include <gtest/gtest.h>
#include <chrono>

namespace kestova::wbem {
namespace {

using namespace std::chrono_literals;
using test::PrivateNetwork;
using test::RunInPrivateNetwork;

constexpr char kSkip[] = "skip: ";

// The probe of `host` and its duration.
struct TimedProbe {
    ProbeResult Result;
    int64_t ElapsedMs = 0;
};

TimedProbe Probe(const QString& host) {
    TimedProbe probe;
    const auto start = std::chrono::steady_clock::now();
    probe.Result = QueryPingStatus(LocalWbemLocator(), host);
    probe.ElapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    return probe;
}

// "ok" when the probe took `expectedMs`, give or take a little (a loaded
// machine may add some); the figure otherwise.
std::string Judge(const TimedProbe& probe, int64_t expectedMs) {
    if (probe.ElapsedMs >= expectedMs - 20 && probe.ElapsedMs < expectedMs + 300) return "ok";
    return "took " + std::to_string(probe.ElapsedMs) + " ms";
}

#define RUN_OR_SKIP(run)                                                                          \
    do {                                                                                          \
        if (!(run).Ran) GTEST_SKIP() << (run).Reason;                                             \
        if ((run).Output.rfind(kSkip, 0) == 0) GTEST_SKIP() << (run).Output.substr(sizeof kSkip); \
    } while (false)

TEST(LocalServiceWait, ASlowReplyIsTimedAsItArrives) {
    // The raw socket of root, and the datagram socket of a user that ping
    // sockets are allowed to.
    for (const char* groups : {"1 0", "0 2147483647"}) {
        PrivateNetwork network;
        network.IgnoreEchoRequests = true;
        network.PingGroupRange = groups;
        const test::ChildRun run = RunInPrivateNetwork(network, [] {
            test::DelayedEchoResponder responder(900ms);
            if (!responder.Failure().empty()) return kSkip + responder.Failure();
            std::string out;
            for (int probe = 0; probe < 2; ++probe) {
                const TimedProbe timed = Probe(QStringLiteral("127.0.0.1"));
                const int32_t time = timed.Result.ResponseTime;
                out += std::to_string(timed.Result.StatusCode) +
                       (time >= 895 && time < 990 ? " ~900 " : " ") + Judge(timed, 900) + "|";
            }
            return out;
        });
        RUN_OR_SKIP(run);
        EXPECT_EQ(run.Output, "0 ~900 ok|0 ~900 ok|") << groups;
    }
}

TEST(LocalServiceWait, AResolverThatNeverAnswersCostsAProbeOneSecond) {
    PrivateNetwork network;
    // Only the name server decides, and it is ours; it would take the
    // resolver 2 x 5 s to give up.
    network.ReplacedFiles = {{"/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n"},
                             {"/etc/nsswitch.conf", "hosts: dns\n"}};
    const test::ChildRun run = RunInPrivateNetwork(network, [] {
        test::SilentNameServer server;
        if (!server.Failure().empty()) return kSkip + server.Failure();
        std::string out;
        // The second probe starts while the first one's lookup still runs.
        for (const QString& host :
             {QStringLiteral("unanswered.invalid"), QStringLiteral("unanswered.invalid")}) {
            const TimedProbe timed = Probe(host);
            out += std::to_string(timed.Result.ResponseTime) + " " + std::to_string(timed.Result.StatusCode) +
                   " " + Judge(timed, 1000) + "|";
        }
        // A literal asks no one.
        const int before = server.QueriesRead();
        const TimedProbe literal = Probe(QStringLiteral("127.0.0.1"));
        out += std::to_string(literal.Result.StatusCode) +
               (server.QueriesRead() == before ? " unasked" : " asked");
        return out + (before > 0 ? " | the server was asked" : " | the server was never asked");
    });
    RUN_OR_SKIP(run);
    EXPECT_EQ(run.Output, "-1 -1 ok|-1 -1 ok|0 unasked | the server was asked");
}

}  // namespace
}  // namespace kestova::wbem
