// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A try at an append, repeated while another writer holds the file's lock,
// from the event loop of the thread that started it: between two tries the
// thread goes on serving its events (a window, its menus, its timers), and
// no try ever waits. Once the wait has passed, the last try fails with the
// lock's error instead of saying the file is locked.
//
// One append at a time: Start only when nothing is pending.

#include "core/io/file_append.h"

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

namespace kestova {

// Between two tries: a writer that holds the lock for a few milliseconds
// and lets go for one is met free long before the wait is over.
inline constexpr std::chrono::milliseconds kLockRetry{2};

class LockRetry {
public:
    // One try. It is run from the event loop too, so it must not throw: it
    // handles its own errors, and a try that failed returns Written, for
    // the append is over all the same.
    using Attempt = std::function<AppendOutcome(WhenLocked whenLocked)>;
    using Ended = std::function<void()>;

    explicit LockRetry(std::chrono::milliseconds wait, std::chrono::milliseconds retry = kLockRetry);
    LockRetry(const LockRetry&) = delete;
    LockRetry& operator=(const LockRetry&) = delete;

    // From Start until the try that ends the append has returned.
    bool Pending() const { return static_cast<bool>(attempt_); }

    // Runs the first try at once. Returns true when it ended the append;
    // otherwise the tries go on from the event loop, and `ended` runs after
    // the one that ends it (never from within Start).
    bool Start(const Attempt& attempt, Ended ended);

    // The pending append ends now, with one last try that fails rather than
    // meet the lock (none when a try is running: that one is the last);
    // `ended` does not run. Nothing when none is pending.
    void Conclude();

private:
    void Retry();
    void Schedule();

    const std::chrono::milliseconds wait_;
    const std::chrono::milliseconds retry_;
    QTimer timer_;
    Attempt attempt_;
    Ended ended_;
    std::chrono::steady_clock::time_point deadline_;
    // Counts appends begun and ended early, so a try that returns after
    // Conclude (from a loop it ran itself) leaves the new state alone.
    uint64_t generation_ = 0;
    bool trying_ = false;
};

}  // namespace kestova
