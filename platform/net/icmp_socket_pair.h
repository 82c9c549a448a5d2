// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: opened on the main thread at start, alone; echoes on the probe's worker thread.
// The program's ICMP sockets, one per family, opened once at start and kept
// for every probe. A stock system allows no ping sockets, so the installed
// program gets the raw-socket capability from its file; it opens its sockets
// first thing, before any library or plugin is loaded, and then gives up every
// capability, so the running program holds none: the acquire-then-drop pattern
// of the system's own ping.

#include "platform/net/icmp_echo.h"
#include "platform/net/icmp_socket.h"

#include <QString>
#include <memory>
#include <mutex>

namespace kestova::net {

class IcmpSocketPair {
public:
    // Opens the socket of each family: a ping socket, else a raw one.
    static std::shared_ptr<IcmpSocketPair> Open();

    // Open() then DropCapabilities(), for the very start of the program,
    // while it has one thread only (capabilities belong to a thread, and the
    // threads started later inherit the empty sets). `problem` gets a text
    // when the capabilities could not be dropped.
    static std::shared_ptr<IcmpSocketPair> OpenThenDropCapabilities(QString& problem);

    IcmpSocketPair(const IcmpSocketPair&) = delete;
    IcmpSocketPair& operator=(const IcmpSocketPair&) = delete;

    const IcmpSocket& SocketFor(int family) const { return family == AF_INET6 ? ipv6_ : ipv4_; }
    // Neither family has a socket: no probe can be sent at all.
    bool Empty() const { return !ipv4_.IsOpen() && !ipv6_.IsOpen(); }

    // One echo on the target family's socket. Echoes take turns, so a probe
    // on a worker thread never reads another probe's traffic.
    EchoResult SendEcho(const IpAddress& target, uint32_t payloadSize,
                        std::chrono::milliseconds timeout = DefaultEchoTimeout);

private:
    IcmpSocketPair(IcmpSocket ipv4, IcmpSocket ipv6) : ipv4_(std::move(ipv4)), ipv6_(std::move(ipv6)) {}

    IcmpSocket ipv4_;
    IcmpSocket ipv6_;
    std::mutex inUse_;
};

// Empties the calling thread's effective, permitted and inheritable
// capability sets and the ambient set. False, with the reason in `problem`,
// when the kernel refused.
bool DropCapabilities(QString& problem);

}  // namespace kestova::net
