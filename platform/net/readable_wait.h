// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// Waiting for a descriptor until a deadline, as the service's calls do: they
// block their thread for the ping, which is why the window runs the probe on
// a worker thread of its own (core/probe/probe_runner.h).

#include <chrono>
#include <functional>

namespace kestova::net {

using WaitClock = std::chrono::steady_clock;

// Waits until `onReadable`, called whenever `descriptor` has something to
// read (or an error pending) with the events poll() reported (POLLIN,
// POLLERR, ...), says that the wait is over, or until the deadline. True
// when `onReadable` ended it. `onReadable` reads what it was woken for and
// keeps what it found itself, so a result is taken at the moment it
// arrives.
bool WaitReadable(int descriptor, WaitClock::time_point deadline,
                  const std::function<bool(short events)>& onReadable);

// Whole milliseconds left until the deadline, rounded up so that a fraction
// left never becomes a wait of 0 ms; 0 once it has passed.
int MillisecondsLeft(WaitClock::time_point deadline);

}  // namespace kestova::net
