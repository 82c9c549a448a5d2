// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The sockets the program opens at start and keeps: which kind each family
// gets, that nothing of the process's capabilities is left once they are
// open, and that a socket kept across probes answers each probe with its own
// reply. In private network namespaces; skipped where none can be had.

#include "platform/net/icmp_socket_pair.h"
#include "core/probe/ping_probe.h"
#include "platform/wbem/local_locator.h"
#include "tests/support/wbem_private_network.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <thread>

namespace kestova::net {
namespace {

using test::PrivateNetwork;
using test::RunInPrivateNetwork;

#define RUN_OR_SKIP(run)                              \
    do {                                              \
        if (!(run).Ran) GTEST_SKIP() << (run).Reason; \
    } while (false)

std::string KindOf(const IcmpSocket& socket) {
    const char* kinds[] = {"none", "datagram", "raw"};
    return kinds[int(socket.Kind())];
}

// The four sets /proc/self/status shows, e.g. "CapInh=0 CapPrm=0 ...".
std::string CapabilitySets() {
    std::ifstream status("/proc/self/status");
    std::string line, sets;
    while (std::getline(status, line)) {
        for (const char* name : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
            if (line.rfind(std::string(name) + ":", 0) == 0)
                sets +=
                    std::string(name) + "=" + std::to_string(std::stoull(line.substr(7), nullptr, 16)) + " ";
        }
    }
    return sets;
}

std::string Describe(const ProbeResult& result) {
    const bool fast = result.ResponseTime >= 0 && result.ResponseTime < 100;
    return (fast ? std::string("fast") : std::to_string(result.ResponseTime)) + " " +
           std::to_string(result.StatusCode);
}

IpAddress Loopback(const char* text) {
    return ResolveName(text, true).front();
}

bool WriteSetting(const char* path, const char* value) {
    std::ofstream file(path);
    file << value;
    return bool(file.flush());
}

TEST(IcmpSocketPair, OpensItsSocketsThenHoldsNoCapabilityAndStillPings) {
    struct Case {
        const char* range;
        bool asNobody;
        const char* expected;
    };
    const Case cases[] = {
        // Ping sockets come first wherever they are allowed, also to root.
        {"0 2147483647", false, "datagram datagram | fast 0 | fast 0"},
        // The kernel's default: the raw socket the capability allows.
        {"1 0", false, "raw raw | fast 0 | fast 0"},
        // Neither: no probe can be sent, and the connection says so.
        {"1 0", true, "none none empty | -1 -1 | -1 -1"},
    };
    for (const Case& c : cases) {
        PrivateNetwork network;
        network.PingGroupRange = c.range;
        network.AsNobody = c.asNobody;
        const test::ChildRun run = RunInPrivateNetwork(network, [] {
            QString problem;
            const auto sockets = IcmpSocketPair::OpenThenDropCapabilities(problem);
            std::string out = KindOf(sockets->SocketFor(AF_INET)) + " " +
                              KindOf(sockets->SocketFor(AF_INET6)) + (sockets->Empty() ? " empty" : "") +
                              problem.toStdString();
            // Nothing left that could open a raw socket now.
            const std::string sets = CapabilitySets();
            if (sets != "CapInh=0 CapPrm=0 CapEff=0 CapAmb=0 ") out += " still holds " + sets;
            if (IcmpSocket::Open(AF_INET).Kind() == IcmpSocketKind::Raw) out += " a raw socket opens later";
            for (const char* host : {"127.0.0.1", "::1"})
                out +=
                    " | " + Describe(QueryPingStatus(LocalWbemLocator(sockets), QString::fromLatin1(host)));
            return out;
        });
        RUN_OR_SKIP(run);
        EXPECT_EQ(run.Output, c.expected) << c.range << (c.asNobody ? " as nobody" : " as root");
    }
}

TEST(IcmpSocketPair, AKeptSocketNeverTakesAnEarlierEchosLateReply) {
    // The first echo gives up at once, so its reply arrives afterwards and
    // waits on the socket; then the host falls silent. The second echo must
    // time out, not take that reply for its own; the third is answered again.
    for (const char* range : {"0 2147483647", "1 0"}) {
        PrivateNetwork network;
        network.PingGroupRange = range;
        const test::ChildRun run = RunInPrivateNetwork(network, [] {
            const auto sockets = IcmpSocketPair::Open();
            std::string out = KindOf(sockets->SocketFor(AF_INET)) + ":";
            for (const char* host : {"127.0.0.1", "::1"}) {
                const IpAddress target = Loopback(host);
                out += " " +
                       std::to_string(sockets->SendEcho(target, 32, std::chrono::milliseconds(0)).StatusCode);
                usleep(50 * 1000);
                WriteSetting("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1");
                WriteSetting("/proc/sys/net/ipv6/icmp/echo_ignore_all", "1");
                out += " " + std::to_string(
                                 sockets->SendEcho(target, 32, std::chrono::milliseconds(300)).StatusCode);
                WriteSetting("/proc/sys/net/ipv4/icmp_echo_ignore_all", "0");
                WriteSetting("/proc/sys/net/ipv6/icmp/echo_ignore_all", "0");
                out += " " + std::to_string(sockets->SendEcho(target, 32).StatusCode);
            }
            return out;
        });
        RUN_OR_SKIP(run);
        const std::string kind = std::string(range) == "1 0" ? "raw" : "datagram";
        EXPECT_EQ(run.Output, kind + ": 11010 11010 0 11010 11010 0") << range;
    }
}

TEST(IcmpSocketPair, ProbesFromTwoThreadsEachGetTheirOwnReplies) {
    const test::ChildRun run = RunInPrivateNetwork({}, [] {
        const auto sockets = IcmpSocketPair::Open();
        const IpAddress target = Loopback("127.0.0.1");
        int answered[2] = {0, 0};
        auto probe = [&](int index) {
            for (int i = 0; i < 50; ++i) answered[index] += sockets->SendEcho(target, 32).StatusCode == 0;
        };
        std::thread first(probe, 0), second(probe, 1);
        first.join();
        second.join();
        return std::to_string(answered[0]) + " " + std::to_string(answered[1]);
    });
    RUN_OR_SKIP(run);
    EXPECT_EQ(run.Output, "50 50");
}

}  // namespace
}  // namespace kestova::net
