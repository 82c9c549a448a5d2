// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/net/ip_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <cstring>

namespace kestova::net {

// Holds the conversions between an IpAddress, its text and the socket structures, and the lookup
// of a name. Bytes stay in network order throughout, an IPv4 address taking the first four, which
// is why comparing and copying go by the family. The lookup reads a literal directly and otherwise
// passes each resolver entry through FromSockaddr.
bool IpAddress::SameHost(const IpAddress& other) const {
    const size_t length = Family == AF_INET ? 4 : 16;
    return Family == other.Family && std::memcmp(Bytes.data(), other.Bytes.data(), length) == 0;
}

QString IpAddress::ToText() const {
    char text[INET6_ADDRSTRLEN] = {};
    // An unsupported family makes inet_ntop fail and gives an empty text. The scope id is not part
    // of the text.
    if (!inet_ntop(Family, Bytes.data(), text, sizeof text)) return {};
    return QString::fromLatin1(text);
}

socklen_t IpAddress::ToSockaddr(sockaddr_storage& storage) const {
    // Clearing the whole storage leaves the port and the IPv6 flow information at zero.
    std::memset(&storage, 0, sizeof storage);
    if (Family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        std::memcpy(&v4->sin_addr, Bytes.data(), 4);
        return sizeof(sockaddr_in);
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    std::memcpy(&v6->sin6_addr, Bytes.data(), 16);
    v6->sin6_scope_id = ScopeId;
    return sizeof(sockaddr_in6);
}

// The length must cover the family's whole structure before it is read; a short address or another
// family gives nullopt.
std::optional<IpAddress> IpAddress::FromSockaddr(const sockaddr* address, socklen_t length) {
    IpAddress ip;
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        ip.Family = AF_INET;
        std::memcpy(ip.Bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
        return ip;
    }
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ip.Family = AF_INET6;
        std::memcpy(ip.Bytes.data(), &v6->sin6_addr, 16);
        ip.ScopeId = v6->sin6_scope_id;
        return ip;
    }
    return std::nullopt;
}

// Blocks while the resolver works, unless numericOnly limits it to literals. A failure gives an
// empty list.
std::vector<IpAddress> ResolveName(const char* name, bool numericOnly) {
    // A plain address, the usual host, is read without the resolver's
    // machinery; getaddrinfo would give that one address all the same.
    IpAddress plain;
    for (const int family : {AF_INET, AF_INET6}) {
        if (inet_pton(family, name, plain.Bytes.data()) == 1) {
            plain.Family = family;
            return {plain};
        }
    }
    // An IPv6 literal with a zone, such as fe80::1%eth0, is refused by inet_pton and gets here,
    // where getaddrinfo supplies its scope id.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) return {};

    std::vector<IpAddress> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (const auto ip = IpAddress::FromSockaddr(entry->ai_addr, entry->ai_addrlen))
            addresses.push_back(*ip);
    }
    // The addresses were copied out above, so the resolver's list can go.
    freeaddrinfo(found);
    return addresses;
}

}  // namespace kestova::net
