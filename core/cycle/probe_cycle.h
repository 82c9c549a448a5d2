// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on its owner's thread (the window's); only the probe's exchange runs on the runner's worker.
// The probe cycle on its owner's thread: a tick or a click reads the host
// and starts the probe, which waits for the service on a worker thread; when
// the answer comes, from whatever event loop the thread runs then, three
// trace lines and one try at the day's line follow. A line that meets
// another writer's lock is tried again from the event loop until the wait
// has passed, and only then has the cycle ended.
//
// One cycle at a time, so lines stay in the order of their cycles: while one
// is pending a click starts none, and ticks that fall due are kept as one,
// which runs as soon as the cycle has ended (unless the timer was stopped
// meanwhile). The owner supplies what only it has: the host field, the
// trace, the day's log with its paths, the timer's state, and what becomes
// of an error that nobody else catches (the window's error box).

#include "core/errors.h"
#include "core/io/file_append.h"
#include "core/log/day_log.h"
#include "core/log/lock_retry.h"
#include "core/probe/probe_result.h"
#include "core/probe/probe_runner.h"
#include "core/probe/wbem_interfaces.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

namespace kestova {

class ProbeCycle {
public:
    struct Hooks {
        // Starts a cycle as the owner's own click does: reads the host and
        // calls Start. The tick's way into a cycle.
        std::function<void()> RunCycle;
        // One line into the trace.
        std::function<void(const QString& line)> Trace;
        // One try at the cycle's line for the response time, meeting
        // another writer's lock as told. Throws the log's named errors.
        std::function<AppendOutcome(int32_t responseTime, WhenLocked whenLocked)> AppendLogEntry;
        // A try failed with a named error, which is traced already. May be
        // empty.
        std::function<void(const Exception& error)> LogEntryFailed;
        // Whether the probe timer still ticks: a stopped one owes no kept
        // tick.
        std::function<bool()> TimerArmed;
        // Runs a step that an event loop started, where no exception may
        // travel on: the owner ends whatever leaves it (the window in its
        // error box).
        std::function<void(const std::function<void()>& step)> Guard;
    };

    ProbeCycle(SWbemLocatorFactory createLocator, Hooks hooks,
               std::chrono::milliseconds lockWait = kLogLockWait);
    ProbeCycle(const ProbeCycle&) = delete;
    ProbeCycle& operator=(const ProbeCycle&) = delete;

    // True while the probe of a cycle waits for its answer.
    bool ProbePending() const { return probe_.Pending(); }
    // True from the start of a cycle until its line is written or given up:
    // while the probe is pending, and while its line waits for the lock.
    bool Pending() const { return probe_.Pending() || logRetry_.Pending(); }

    // The timer's tick: a cycle now, or one kept for the end of the pending
    // one.
    void Tick();
    // A cycle for `host`, unless one is pending: then nothing.
    void Start(const QString& host);
    // The exit's and the end's first step: a line still waiting for the
    // lock is tried once more now, and written or given up.
    void SettleLogEntry();
    // The exit: the pending probe's answer goes to no one, and the tick
    // kept meanwhile is dropped.
    void Abandon();

private:
    // The cycle's second half, once the probe of `host` has answered.
    void TraceAndLog(const QString& host, const ProbeResult& result);
    // The cycle's line: tried at once, and again from the event loop while
    // another writer holds the log locked.
    void StartLogEntry(int32_t responseTime);
    // One try at the line; a named error is traced, as the cycle's error.
    AppendOutcome TryLogEntry(int32_t responseTime, WhenLocked whenLocked);
    // The end of a cycle: the tick kept meanwhile runs its cycle now.
    void CycleEnded();

    const Hooks hooks_;
    ProbeRunner probe_;
    LockRetry logRetry_;
    // A tick fell due while the cycle was pending.
    bool tickDue_ = false;
};

}  // namespace kestova
