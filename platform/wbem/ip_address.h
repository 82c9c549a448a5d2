#pragma once
// An IPv4 or IPv6 address, and the resolution of a host text into one.

#include <sys/socket.h>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestova::wbem {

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

// The addresses of the host text, from literals or the system's resolver, in
// the resolver's order. None for the empty text, a text holding a NUL, or a
// name the resolver does not know.
std::vector<IpAddress> ResolveHost(const QString& host);

}  // namespace kestova::wbem
