// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: opened on the main thread at start, alone; echoes on the probe's worker thread.

#include "platform/net/icmp_socket_pair.h"

#include <sys/capability.h>
#include <cerrno>
#include <cstring>

namespace kestova::net {

std::shared_ptr<IcmpSocketPair> IcmpSocketPair::Open() {
    return std::shared_ptr<IcmpSocketPair>(
        new IcmpSocketPair(IcmpSocket::Open(AF_INET), IcmpSocket::Open(AF_INET6)));
}

std::shared_ptr<IcmpSocketPair> IcmpSocketPair::OpenThenDropCapabilities(QString& problem) {
    std::shared_ptr<IcmpSocketPair> sockets = Open();
    DropCapabilities(problem);
    return sockets;
}

EchoResult IcmpSocketPair::SendEcho(const IpAddress& target, uint32_t payloadSize,
                                    std::chrono::milliseconds timeout) {
    const std::lock_guard<std::mutex> turn(inUse_);
    return net::SendEcho(SocketFor(target.Family), target, payloadSize, timeout);
}

bool DropCapabilities(QString& problem) {
    // Lowering the sets needs no capability; the ambient set goes first, as
    // it may only hold what the others hold.
    if (cap_reset_ambient() != 0 && errno != EINVAL) {
        problem = QStringLiteral("cannot clear the ambient capabilities: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    cap_t none = cap_init();
    if (!none) {
        problem = QStringLiteral("cannot drop the capabilities: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int dropped = cap_set_proc(none);
    const int error = errno;
    cap_free(none);
    if (dropped != 0) {
        problem = QStringLiteral("cannot drop the capabilities: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    return true;
}

}  // namespace kestova::net
