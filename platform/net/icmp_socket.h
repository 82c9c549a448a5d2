// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: opened on the main thread at start; used on the probe's worker thread.
// An ICMP socket of one family: the unprivileged datagram ("ping") socket
// that net.ipv4.ping_group_range allows, or failing that a raw socket (root
// or cap_net_raw).

#include <sys/socket.h>
#include <atomic>
#include <cstdint>
#include <optional>

namespace kestova::net {

enum class IcmpSocketKind { None, Datagram, Raw };

class IcmpSocket {
public:
    IcmpSocket() = default;
    ~IcmpSocket();
    IcmpSocket(IcmpSocket&& other) noexcept;
    IcmpSocket& operator=(IcmpSocket&& other) noexcept;
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    // Tries the datagram socket first, then the raw one; None when neither
    // can be had.
    static IcmpSocket Open(int family);

    bool IsOpen() const { return descriptor_ >= 0; }
    int Family() const { return family_; }
    IcmpSocketKind Kind() const { return kind_; }
    int Descriptor() const { return descriptor_; }

    // The identifier the kernel puts into a datagram socket's echoes: the
    // socket's local port, which its first send fixes for good. Asked of the
    // kernel until it is known, then remembered, so an echo costs no system
    // call for it. Echoes on one socket take turns (icmp_socket_pair.h).
    std::optional<uint16_t> DatagramIdentifier() const;

private:
    IcmpSocket(int descriptor, int family, IcmpSocketKind kind)
        : descriptor_(descriptor), family_(family), kind_(kind) {}

    int descriptor_ = -1;
    int family_ = AF_INET;
    IcmpSocketKind kind_ = IcmpSocketKind::None;
    // The local port once the kernel has bound one; -1 before.
    mutable std::atomic<int32_t> identifier_{-1};
};

}  // namespace kestova::net
