// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// One ICMP echo: send a request and wait for the reply that matches it, or an
// error about it, until a deadline.

#include "platform/net/icmp_socket.h"
#include "platform/net/ip_address.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace kestova::net {

// The service's default time-out.
inline constexpr std::chrono::milliseconds DefaultEchoTimeout{1000};

struct EchoResult {
    int32_t StatusCode = 0;
    std::optional<int32_t> ResponseTime;  // whole milliseconds, on a reply only
};

// `socket` must be of the target's family. Blocks its thread until the reply
// or the deadline (readable_wait.h); traffic that is not about this echo is
// read and ignored.
EchoResult SendEcho(const IcmpSocket& socket, const IpAddress& target, uint32_t payloadSize,
                    std::chrono::milliseconds timeout = DefaultEchoTimeout);

}  // namespace kestova::net
