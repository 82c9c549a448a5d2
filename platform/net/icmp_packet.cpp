// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/net/icmp_packet.h"

#include "platform/net/echo_status.h"

#include <cstring>

namespace kestova::net {

namespace {

// Builds echo requests and judges received packets against the echo that is waiting. A packet
// first loses its IPv4 header, if it has one, then takes one of two paths: a reply is matched by
// its own fields, while an error is turned into a status and matched by the request quoted inside
// it. A packet that fails a check on either path comes out as Unrelated, so the caller simply
// reads on. No state is kept between calls; what to match comes in with the EchoIdentity.
constexpr uint8_t EchoRequestV4 = 8, EchoReplyV4 = 0, UnreachableV4 = 3, TimeExceededV4 = 11,
                  ParameterProblemV4 = 12;
constexpr uint8_t EchoRequestV6 = 128, EchoReplyV6 = 129, UnreachableV6 = 1, PacketTooBigV6 = 2,
                  TimeExceededV6 = 3, ParameterProblemV6 = 4;
constexpr int32_t StatusPacketTooBig = 11009;
constexpr int32_t StatusParameterProblem = 11015;
constexpr size_t IcmpHeaderSize = 8;
constexpr size_t Ipv6HeaderSize = 40;
constexpr uint8_t ProtocolIcmp = 1, ProtocolIcmpV6 = 58;

// Reads two bytes in network order, so 0x12 0x34 gives 0x1234. The caller must have checked that
// at + 1 lies within the span.
uint16_t Read16(std::span<const uint8_t> bytes, size_t at) {
    return uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

// One's complement of the one's complement sum of the 16-bit words. Carries are folded in a loop
// because a fold can carry again: 0x1ffff becomes 0x10000, then 1.
uint16_t InternetChecksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) sum += Read16(bytes, i);
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (bytes.size() % 2) sum += uint32_t(bytes.back()) << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

// The header of our echo request quoted in an error: the right type,
// identifier and sequence.
bool QuotesOurRequest(std::span<const uint8_t> header, uint8_t requestType, const EchoIdentity& echo) {
    // The size test has to come first, as Read16 does not check. Eight bytes reach the sequence
    // number, so a quote cut off after the ICMP header still matches.
    return header.size() >= IcmpHeaderSize && header[0] == requestType &&
           Read16(header, 4) == echo.Identifier && Read16(header, 6) == echo.Sequence;
}

// The packet quoted after an error's header: our request to our target.
bool QuotesOurPacket(int family, std::span<const uint8_t> quoted, const EchoIdentity& echo) {
    IpAddress destination;
    destination.Family = family;
    if (family == AF_INET) {
        if (quoted.size() < 20 || quoted[0] >> 4 != 4) return false;
        // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, and options make it
        // longer, up to 60. A value under 20 is malformed.
        const size_t headerSize = size_t(quoted[0] & 0x0f) * 4;
        if (headerSize < 20 || quoted.size() < headerSize || quoted[9] != ProtocolIcmp) return false;
        // The destination is compared, at offset 16, because the quoted packet is one we sent.
        std::memcpy(destination.Bytes.data(), quoted.data() + 16, 4);
        return destination.SameHost(echo.Target) &&
               QuotesOurRequest(quoted.subspan(headerSize), EchoRequestV4, echo);
    }
    // The ICMPv6 header must follow the fixed header directly; a quote with extension headers in
    // between is not matched.
    if (quoted.size() < Ipv6HeaderSize || quoted[0] >> 4 != 6 || quoted[6] != ProtocolIcmpV6) return false;
    std::memcpy(destination.Bytes.data(), quoted.data() + 24, 16);
    return destination.SameHost(echo.Target) &&
           QuotesOurRequest(quoted.subspan(Ipv6HeaderSize), EchoRequestV6, echo);
}

}  // namespace

// The buffer starts zeroed, which leaves the code and checksum fields at 0. A payload size of 0
// gives the bare eight-byte header.
std::vector<uint8_t> BuildEchoRequest(int family, uint16_t identifier, uint16_t sequence,
                                      uint32_t payloadSize) {
    std::vector<uint8_t> packet(IcmpHeaderSize + payloadSize, 0);
    packet[0] = family == AF_INET6 ? EchoRequestV6 : EchoRequestV4;
    packet[4] = uint8_t(identifier >> 8);
    packet[5] = uint8_t(identifier);
    packet[6] = uint8_t(sequence >> 8);
    packet[7] = uint8_t(sequence);
    // The payload pattern the Windows ping uses: the alphabet from a to w, over
    // and over.
    for (uint32_t i = 0; i < payloadSize; ++i) packet[IcmpHeaderSize + i] = uint8_t('a' + i % 23);
    // This has to come last: the sum covers the identifier, sequence and payload, and its own
    // field must still be zero while it is computed.
    if (family == AF_INET) {
        const uint16_t checksum = InternetChecksum(packet);
        packet[2] = uint8_t(checksum >> 8);
        packet[3] = uint8_t(checksum);
    }
    return packet;
}

// The family is settled first because the type numbers overlap: 3 is unreachable for IPv4 but time
// exceeded for IPv6.
int32_t StatusOfIcmpError(int family, uint8_t type, uint8_t code) {
    if (family == AF_INET) {
        switch (type) {
            case UnreachableV4:
                switch (code) {
                    case 0:
                    case 6:
                    case 9:
                    case 11:
                        return StatusNetUnreachable;
                    case 2:
                        return StatusProtocolUnreachable;
                    case 3:
                        return StatusPortUnreachable;
                    case 4:
                        return StatusPacketTooBig;
                    // Codes without a case of their own, such as 1, count as the host being
                    // unreachable.
                    default:
                        return StatusHostUnreachable;
                }
            case TimeExceededV4:
                return code == 1 ? StatusTtlExpiredReassembly : StatusTtlExpiredTransit;
            case ParameterProblemV4:
                return StatusParameterProblem;
            default:
                return 0;
        }
    }
    switch (type) {
        case UnreachableV6:
            switch (code) {
                case 0:
                    return StatusNetUnreachable;
                case 4:
                    return StatusPortUnreachable;
                default:
                    return StatusHostUnreachable;
            }
        case PacketTooBigV6:
            return StatusPacketTooBig;
        case TimeExceededV6:
            return code == 1 ? StatusTtlExpiredReassembly : StatusTtlExpiredTransit;
        case ParameterProblemV6:
            // Code 1 reports a next header the receiver does not know, the IPv6 counterpart of an
            // unreachable protocol.
            return code == 1 ? StatusProtocolUnreachable : StatusParameterProblem;
        default:
            return 0;
    }
}

ReplyVerdict ClassifyPacket(std::span<const uint8_t> packet, bool withIpHeader, const IpAddress& source,
                            const EchoIdentity& echo) {
    const int family = echo.Target.Family;
    if (withIpHeader) {
        if (packet.size() < 20 || packet[0] >> 4 != 4) return {};
        const size_t headerSize = size_t(packet[0] & 0x0f) * 4;
        if (headerSize < 20 || packet.size() < headerSize) return {};
        // From here on offset 0 is the ICMP header, whichever kind of socket the packet came from.
        packet = packet.subspan(headerSize);
    }
    if (packet.size() < IcmpHeaderSize) return {};

    const uint8_t type = packet[0];
    const uint8_t replyType = family == AF_INET6 ? EchoReplyV6 : EchoReplyV4;
    if (type == replyType) {
        if (packet[1] == 0 && source.SameHost(echo.Target) && Read16(packet, 4) == echo.Identifier &&
            Read16(packet, 6) == echo.Sequence)
            return {ReplyKind::EchoReply, StatusSuccess};
        return {};
    }
    // Our own request, seen on loopback for instance, is no error type, so it gets 0 here and ends
    // as Unrelated.
    const int32_t status = StatusOfIcmpError(family, type, packet[1]);
    // The source is not compared for an error, since a router on the way may send it; the quoted
    // request is what ties it to this echo.
    if (status != 0 && QuotesOurPacket(family, packet.subspan(IcmpHeaderSize), echo))
        return {ReplyKind::Error, status};
    return {};
}

}  // namespace kestova::net
