// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on its owner's thread (the window's); only the probe's exchange runs on the runner's worker.

#include "core/cycle/probe_cycle.h"

#include <utility>

namespace kestova {

ProbeCycle::ProbeCycle(SWbemLocatorFactory createLocator, Hooks hooks, std::chrono::milliseconds lockWait)
    : hooks_(std::move(hooks)), probe_(std::move(createLocator)), logRetry_(lockWait) {}

void ProbeCycle::Tick() {
    // Ticks that fall due while the cycle is pending (its probe, or its
    // append waiting for the lock) are kept as one: that cycle runs as soon
    // as the line is written or given up.
    if (Pending()) {
        tickDue_ = true;
        return;
    }
    hooks_.RunCycle();
}

void ProbeCycle::Start(const QString& host) {
    // One cycle at a time: while one is pending, a click starts none, so
    // lines stay in the order of their cycles.
    if (Pending()) return;
    // The probe waits for the service on its own thread, and this thread
    // goes on serving ticks, input, menus and error boxes. The second half
    // runs when the answer comes, in whichever of those loops the thread is
    // then.
    probe_.Start(host, [this, host](const ProbeResult& result) {
        hooks_.Guard([&] { TraceAndLog(host, result); });
        // An append that waits for the lock ends the cycle later.
        if (!Pending()) CycleEnded();
    });
}

void ProbeCycle::CycleEnded() {
    if (!tickDue_) return;
    tickDue_ = false;
    // The tick kept meanwhile; a timer stopped since (the exit sequence)
    // owes none.
    if (hooks_.TimerArmed()) hooks_.Guard([this] { Tick(); });
}

void ProbeCycle::TraceAndLog(const QString& host, const ProbeResult& result) {
    // The host that was probed, whatever the field holds by now.
    hooks_.Trace(QStringLiteral("Host: ") + host);
    hooks_.Trace(QStringLiteral("  RespTime: ") + QString::number(result.ResponseTime));
    hooks_.Trace(QStringLiteral("  StatusCode: ") + QString::number(result.StatusCode));
    StartLogEntry(result.ResponseTime);
}

void ProbeCycle::StartLogEntry(int32_t responseTime) {
    // Another writer's lock is tried again every few milliseconds from the
    // event loop, so the window, the tray menu and Esc stay live meanwhile;
    // each try reads the clock afresh, and the line that is written bears
    // the time of its try and goes into that time's file.
    logRetry_.Start(
        [this, responseTime](WhenLocked whenLocked) { return TryLogEntry(responseTime, whenLocked); },
        [this] { CycleEnded(); });
}

AppendOutcome ProbeCycle::TryLogEntry(int32_t responseTime, WhenLocked whenLocked) {
    // The tries after the first run from the event loop, where no exception
    // may travel: every error ends here.
    AppendOutcome outcome = AppendOutcome::Written;
    hooks_.Guard([&] {
        try {
            outcome = hooks_.AppendLogEntry(responseTime, whenLocked);
        } catch (const Exception& error) {
            // A failed step ends the cycle quietly: the user sees nothing, the
            // trace keeps the kind and message, the next tick runs as usual.
            hooks_.Trace(QString::fromLatin1(error.ClassName()) + QLatin1Char(':') + error.Message());
            if (hooks_.LogEntryFailed) hooks_.LogEntryFailed(error);
        }
    });
    return outcome;
}

void ProbeCycle::SettleLogEntry() {
    logRetry_.Conclude();
}

void ProbeCycle::Abandon() {
    // A probe still pending is never logged: its line would come after what
    // the exit writes. The owner's end waits for it at most until its own
    // time-out.
    probe_.Abandon();
    tickDue_ = false;
}

}  // namespace kestova
