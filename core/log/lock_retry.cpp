// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/lock_retry.h"

#include <algorithm>
#include <utility>

namespace kestova {

LockRetry::LockRetry(std::chrono::milliseconds wait, std::chrono::milliseconds retry)
    : wait_(wait), retry_(retry) {
    timer_.setSingleShot(true);
    // A coarse timer may fire 5 % late, and a retry of a few milliseconds
    // is meant to meet a lock that is free for one.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Retry(); });
}

bool LockRetry::Start(const Attempt& attempt, Ended ended) {
    ++generation_;
    const uint64_t generation = generation_;
    deadline_ = std::chrono::steady_clock::now() + wait_;
    const WhenLocked first = wait_.count() > 0 ? WhenLocked::Report : WhenLocked::Fail;
    // Pending while the first try runs, too: a tick handled inside it (an
    // error box's loop) is kept for afterwards.
    attempt_ = attempt;
    AppendOutcome outcome = AppendOutcome::Written;
    trying_ = true;
    try {
        outcome = attempt(first);
    } catch (...) {
        trying_ = false;
        if (generation == generation_) attempt_ = nullptr;
        throw;
    }
    trying_ = false;
    if (generation != generation_) return true;  // concluded meanwhile
    if (outcome == AppendOutcome::Written) {
        attempt_ = nullptr;
        return true;
    }
    ended_ = std::move(ended);
    Schedule();
    return false;
}

void LockRetry::Schedule() {
    const auto left = deadline_ - std::chrono::steady_clock::now();
    const auto delay = std::max<std::chrono::steady_clock::duration>(
        std::min<std::chrono::steady_clock::duration>(retry_, left),
        std::chrono::steady_clock::duration::zero());
    timer_.start(std::chrono::ceil<std::chrono::milliseconds>(delay));
}

void LockRetry::Retry() {
    if (!attempt_) return;
    const uint64_t generation = generation_;
    // The try at the deadline or past it is the last.
    const WhenLocked whenLocked =
        std::chrono::steady_clock::now() >= deadline_ ? WhenLocked::Fail : WhenLocked::Report;
    const Attempt attempt = attempt_;  // the try may end the append from within
    trying_ = true;
    const AppendOutcome outcome = attempt(whenLocked);
    trying_ = false;
    if (generation != generation_) return;
    if (outcome == AppendOutcome::Locked && whenLocked == WhenLocked::Report) {
        Schedule();
        return;
    }
    attempt_ = nullptr;
    const Ended ended = std::exchange(ended_, nullptr);
    if (ended) ended();
}

void LockRetry::Conclude() {
    if (!attempt_) return;
    timer_.stop();
    ++generation_;
    const Attempt attempt = std::exchange(attempt_, nullptr);
    ended_ = nullptr;
    if (trying_) return;
    attempt(WhenLocked::Fail);
}

}  // namespace kestova
