// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: called on the probe's worker thread; a name's resolver call runs on a thread of its own.
// The resolution of a host text into addresses, bounded in time. An address
// literal is read at once; a name goes to the system's resolver on a thread of
// its own while the caller waits for it until the deadline (readable_wait.h).
// A resolver that does not answer in time costs the probe its bound, never
// more: the lookup is left to finish on its own and its late answer is
// dropped.

#include "platform/net/ip_address.h"
#include "platform/net/readable_wait.h"

#include <QString>
#include <chrono>
#include <vector>

namespace kestova::net {

// How long a probe waits for a name: with the echo's time-out, a probe takes
// two seconds at most.
inline constexpr std::chrono::milliseconds DefaultLookupTimeout{1000};

// Lookups left running by probes that stopped waiting for them. Beyond this
// many, a name is not looked up at all, so a resolver that never answers
// cannot pile up threads.
inline constexpr int MaximumPendingLookups = 8;

// The addresses of the host text, in the resolver's order. None for the empty
// text, a text holding a NUL (the resolver would read a shorter name and ping
// some other host), a name the resolver does not know, and a name it has not
// answered for by the deadline.
std::vector<IpAddress> ResolveHost(const QString& host, WaitClock::time_point deadline);

}  // namespace kestova::net
