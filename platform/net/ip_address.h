// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// An IPv4 or IPv6 address, and the resolution of a host text into one.

#include <sys/socket.h>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestova::net {

struct IpAddress {
    int Family = AF_INET;             // AF_INET or AF_INET6
    std::array<uint8_t, 16> Bytes{};  // 4 used for IPv4
    uint32_t ScopeId = 0;             // IPv6 link-local zone

    // Equal when family and bytes are; the zone is not compared, since a
    // reply's source carries the interface it came in on.
    bool SameHost(const IpAddress& other) const;
    QString ToText() const;
    socklen_t ToSockaddr(sockaddr_storage& storage) const;
    static std::optional<IpAddress> FromSockaddr(const sockaddr* address, socklen_t length);
};

// The addresses of a name, from the system's resolver, in its order; with
// `numericOnly` only an address literal is taken, and nothing is asked of the
// network. None for a name the resolver does not know. Blocks for as long as
// the resolver takes and touches nothing but its arguments, so it may run on
// a thread of its own.
std::vector<IpAddress> ResolveName(const char* name, bool numericOnly);

}  // namespace kestova::net
