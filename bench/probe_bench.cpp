// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One probe of 127.0.0.1 through the whole chain (query text, local service,
// ICMP echo, object text, parse) beside spawning the system's ping for the
// same address. Loopback only. The chain alone, and as the window runs it:
// handed to the probe's worker thread, its answer back through the event
// loop of the application's thread. Both ping through sockets opened once,
// as the program's do.
//
// The echo pairs (EchoBesideBare/warm and /cold) time our echo
// (platform/net/icmp_echo.cpp: stale traffic drained, the request sent,
// the reply waited for, read and matched) and a bare echo on a socket of
// the same kind (send, one blocking receive) in turns, round by round: the
// time is ours, bare_us the bare echo's in the same rounds, ratio the one
// over the other. Cold rounds first run through 32 MiB of memory, so both
// find the processor's caches filled with other work, as a probe does a
// second after the last one.

#include "core/probe/ping_probe.h"
#include "core/probe/probe_runner.h"
#include "platform/net/icmp_echo.h"
#include "platform/net/icmp_socket_pair.h"
#include "platform/wbem/local_locator.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <vector>

extern char** environ;

namespace {

void ProbeThroughLocalService(benchmark::State& state) {
    const kestova::SWbemLocatorFactory factory =
        kestova::LocalWbemLocator(kestova::net::IcmpSocketPair::Open());
    for (auto _ : state) {
        // Not const: DoNotOptimize of a const value is deprecated, as the
        // compiler may still drop its computation.
        kestova::ProbeResult result = kestova::QueryPingStatus(factory, QStringLiteral("127.0.0.1"));
        if (result.StatusCode != 0) {
            state.SkipWithError("no answer from 127.0.0.1 (no ICMP socket for this user?)");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(ProbeThroughLocalService)->Unit(benchmark::kMicrosecond);

void ProbeOnTheWorkerThread(benchmark::State& state) {
    kestova::ProbeRunner runner(kestova::LocalWbemLocator(kestova::net::IcmpSocketPair::Open()));
    QEventLoop loop;
    kestova::ProbeResult result;
    const auto answered = [&](const kestova::ProbeResult& answer) {
        result = answer;
        loop.quit();
    };
    for (auto _ : state) {
        runner.Start(QStringLiteral("127.0.0.1"), answered);
        loop.exec();
        if (result.StatusCode != 0) {
            state.SkipWithError("no answer from 127.0.0.1 (no ICMP socket for this user?)");
            break;
        }
    }
}
// The chain and two thread wake-ups: on one processor about 10 us more than
// the chain; across processors the wake-up of an idle one adds its latency,
// time the window's thread spends free. The CPU column counts both threads.
BENCHMARK(ProbeOnTheWorkerThread)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void SpawnSystemPing(benchmark::State& state) {
    const char* path = "/usr/bin/ping";
    if (::access(path, X_OK) != 0) {
        state.SkipWithError("/usr/bin/ping is not installed (Debian iputils-ping)");
        return;
    }
    char* arguments[] = {const_cast<char*>("ping"), const_cast<char*>("-c1"), const_cast<char*>("-q"),
                         const_cast<char*>("127.0.0.1"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, path, &actions, nullptr, arguments, environ) != 0 ||
            waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ping -c1 127.0.0.1 failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(SpawnSystemPing)->Unit(benchmark::kMicrosecond);

// A blocking socket of the kind the sockets holds, for the bare echo.
int BareSocket(kestova::net::IcmpSocketKind kind) {
    const int type = kind == kestova::net::IcmpSocketKind::Raw ? SOCK_RAW : SOCK_DGRAM;
    return ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// An echo request and one receive, nothing else: a raw socket hands over the
// reply (or, on loopback, the request itself first; one receive either way).
bool BareEcho(int socket) {
    // Type 8, code 0, identifier and sequence 0, 32 bytes of zeros: its
    // checksum is 0xf7ff; a ping socket fills in its own.
    static const unsigned char request[40] = {8, 0, 0xf7, 0xff};
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    unsigned char reply[576];
    return ::sendto(socket, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&loopback),
                    sizeof loopback) == sizeof request &&
           ::recv(socket, reply, sizeof reply, 0) > 0;
}

void EchoBesideBare(benchmark::State& state, bool cold) {
    using kestova::net::IpAddress;
    const auto sockets = kestova::net::IcmpSocketPair::Open();
    const kestova::net::IcmpSocket& ours = sockets->SocketFor(AF_INET);
    const int bare = BareSocket(ours.Kind());
    if (!ours.IsOpen() || bare < 0) {
        state.SkipWithError("no ICMP socket for this user");
        return;
    }
    IpAddress loopback;
    loopback.Bytes = {127, 0, 0, 1};
    std::vector<unsigned char> other(32 << 20);
    unsigned char sink = 0;

    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, bareSeconds = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        const auto evict = [&] {
            if (!cold) return;
            for (size_t at = 0; at < other.size(); at += 64)
                sink = static_cast<unsigned char>(sink + ++other[at]);
        };
        const auto timeOurs = [&] {
            evict();
            const auto start = Clock::now();
            const kestova::net::EchoResult result = kestova::net::SendEcho(ours, loopback, 32);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            return result.StatusCode == 0 ? seconds : -1.0;
        };
        const auto timeBare = [&] {
            evict();
            const auto start = Clock::now();
            const bool answered = BareEcho(bare);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            return answered ? seconds : -1.0;
        };
        double oursTime = 0, bareTime = 0;
        if (oursFirst) {
            oursTime = timeOurs();
            bareTime = timeBare();
        } else {
            bareTime = timeBare();
            oursTime = timeOurs();
        }
        oursFirst = !oursFirst;
        if (oursTime < 0 || bareTime < 0) {
            state.SkipWithError("no answer from 127.0.0.1");
            break;
        }
        oursSeconds += oursTime;
        bareSeconds += bareTime;
        state.SetIterationTime(oursTime);
    }
    benchmark::DoNotOptimize(sink);
    ::close(bare);
    state.counters["bare_us"] = benchmark::Counter(bareSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = bareSeconds > 0 ? oursSeconds / bareSeconds : 0;
}

void EchoBesideBareWarm(benchmark::State& state) {
    EchoBesideBare(state, false);
}
void EchoBesideBareCold(benchmark::State& state) {
    EchoBesideBare(state, true);
}

BENCHMARK(EchoBesideBareWarm)
    ->Name("EchoBesideBare/warm")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);
BENCHMARK(EchoBesideBareCold)
    ->Name("EchoBesideBare/cold")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(2000)
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
