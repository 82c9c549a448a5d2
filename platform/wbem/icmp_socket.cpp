/*
 * Opens a non-blocking ICMP socket for one address family and owns its descriptor until
 * destruction. Open records which kind of socket it got, and a move hands the descriptor over,
 * leaving -1 behind so that it is closed only once.
 */
#include "platform/wbem/icmp_socket.h"

#include <netinet/in.h>
#include <unistd.h>
#include <utility>

namespace kestova::wbem {

IcmpSocket::~IcmpSocket() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

IcmpSocket::IcmpSocket(IcmpSocket&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      family_(other.family_),
      kind_(std::exchange(other.kind_, IcmpSocketKind::None)) {}

IcmpSocket& IcmpSocket::operator=(IcmpSocket&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far would leak if it were merely overwritten.
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        family_ = other.family_;
        kind_ = std::exchange(other.kind_, IcmpSocketKind::None);
    }
    return *this;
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
    // The system may refuse a datagram ICMP socket yet grant a raw one to a privileged process. If
    // both fail, the caller gets a default-made socket, not an error code.
    descriptor = ::socket(family, SOCK_RAW | flags, protocol);
    if (descriptor >= 0) return IcmpSocket(descriptor, family, IcmpSocketKind::Raw);
    return IcmpSocket();
}

}  // namespace kestova::wbem
