// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One probe of 127.0.0.1 through the whole chain (query text, local service,
// ICMP echo, object text, parse) beside spawning the system's ping for the
// same address. Loopback only. The chain alone, and as the window runs it:
// handed to the probe's worker thread, its answer back through the event
// loop of the application's thread. Both ping through sockets opened once,
// as the program's do.

#include "core/ping_probe.h"
#include "core/probe_runner.h"
#include "platform/wbem/icmp_socket_pool.h"
#include "platform/wbem/local_locator.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>

extern char** environ;

namespace {

void ProbeThroughLocalService(benchmark::State& state) {
    const kestova::SWbemLocatorFactory factory =
        kestova::LocalWbemLocator(kestova::wbem::IcmpSocketPool::Open());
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
    kestova::ProbeRunner runner(kestova::LocalWbemLocator(kestova::wbem::IcmpSocketPool::Open()));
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
