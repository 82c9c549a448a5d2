// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: opened on the main thread at start; used on the probe's worker thread.

#include "platform/net/icmp_socket.h"

#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <unistd.h>
#include <cstdint>
#include <utility>

namespace kestova::net {

IcmpSocket::~IcmpSocket() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

IcmpSocket::IcmpSocket(IcmpSocket&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      family_(other.family_),
      kind_(std::exchange(other.kind_, IcmpSocketKind::None)),
      identifier_(other.identifier_.exchange(-1, std::memory_order_relaxed)) {}

IcmpSocket& IcmpSocket::operator=(IcmpSocket&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        family_ = other.family_;
        kind_ = std::exchange(other.kind_, IcmpSocketKind::None);
        identifier_.store(other.identifier_.exchange(-1, std::memory_order_relaxed),
                          std::memory_order_relaxed);
    }
    return *this;
}

std::optional<uint16_t> IcmpSocket::DatagramIdentifier() const {
    const int32_t known = identifier_.load(std::memory_order_relaxed);
    if (known >= 0) return uint16_t(known);
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
    uint16_t port = 0;
    if (local.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    else if (local.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    else
        return std::nullopt;
    // Port 0: not bound yet (no echo sent); ask again next time.
    if (port != 0) identifier_.store(port, std::memory_order_relaxed);
    return port;
}

IcmpSocket IcmpSocket::Open(int family) {
    const int protocol = family == AF_INET6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    const int flags = SOCK_NONBLOCK | SOCK_CLOEXEC;
    int descriptor = ::socket(family, SOCK_DGRAM | flags, protocol);
    if (descriptor >= 0) {
        // ICMP errors about our echoes reach a datagram socket only through its
        // error queue.
        const int on = 1;
        if (family == AF_INET6)
            ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
        else
            ::setsockopt(descriptor, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        return IcmpSocket(descriptor, family, IcmpSocketKind::Datagram);
    }
    descriptor = ::socket(family, SOCK_RAW | flags, protocol);
    if (descriptor < 0) return IcmpSocket();
    // A raw socket sees every ICMP packet of the machine; the program keeps
    // its sockets for its whole life, so it lets in only what can be about
    // an echo: replies and the errors that quote a request.
    if (family == AF_INET6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (int type : {ICMP6_ECHO_REPLY, ICMP6_DST_UNREACH, ICMP6_PACKET_TOO_BIG, ICMP6_TIME_EXCEEDED,
                         ICMP6_PARAM_PROB})
            ICMP6_FILTER_SETPASS(type, &filter);
        ::setsockopt(descriptor, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    } else {
        icmp_filter filter{};
        filter.data = ~uint32_t((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) |
                                (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB));
        ::setsockopt(descriptor, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
    return IcmpSocket(descriptor, family, IcmpSocketKind::Raw);
}

}  // namespace kestova::net
