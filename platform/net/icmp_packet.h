// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// ICMP echo packets: the request the service sends and the reading of what
// comes back, matched to the request by identifier, sequence and address.

#include "platform/net/ip_address.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestova::net {

struct EchoIdentity {
    uint16_t Identifier = 0;
    uint16_t Sequence = 0;
    IpAddress Target;
};

// Header and `payloadSize` bytes of payload. The IPv4 checksum is filled in;
// for ICMPv6 the kernel computes it over the pseudo-header.
std::vector<uint8_t> BuildEchoRequest(int family, uint16_t identifier, uint16_t sequence,
                                      uint32_t payloadSize);

enum class ReplyKind {
    Unrelated,  // someone else's traffic, our own request, anything malformed
    EchoReply,
    Error,  // an ICMP error about our request
};

struct ReplyVerdict {
    ReplyKind Kind = ReplyKind::Unrelated;
    int32_t StatusCode = 0;  // for Error: the service's status code
};

// A packet as a socket of the echo's family hands it over: with its IPv4
// header (`withIpHeader`, raw IPv4 sockets) or starting at the ICMP header.
ReplyVerdict ClassifyPacket(std::span<const uint8_t> packet, bool withIpHeader, const IpAddress& source,
                            const EchoIdentity& echo);

// The status code for an ICMP error of the family, or 0 when the type is not
// an error the service reports.
int32_t StatusOfIcmpError(int family, uint8_t type, uint8_t code);

}  // namespace kestova::net
