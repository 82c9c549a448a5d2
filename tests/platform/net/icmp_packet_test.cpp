// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Matching what a socket reads to the echo it sent: only the reply or error
// about our request counts; a raw socket's other ICMP traffic is ignored.

#include "platform/net/icmp_packet.h"
#include "platform/wbem/ping_status_record.h"

#include <gtest/gtest.h>

namespace kestova::net {
namespace {

IpAddress V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    IpAddress address;
    address.Bytes = {a, b, c, d};
    return address;
}

const IpAddress Target = V4(127, 0, 0, 2);
// Stands for a host on the way that reports errors about packets meant for Target.
const IpAddress Router = V4(127, 0, 0, 9);
// Identifier, sequence and destination of the one request that the tests treat as ours.
const EchoIdentity Echo{0x1234, 0x0042, Target};

std::vector<uint8_t> Ipv4Header(const IpAddress& source, const IpAddress& destination) {
    std::vector<uint8_t> header(20, 0);
    // Version 4 and a header length of 5 words, so 5 * 4 = 20 bytes. Source and destination go to
    // offsets 12 and 16; total length and checksum stay zero.
    header[0] = 0x45;
    header[9] = 1;  // ICMP
    std::copy_n(source.Bytes.begin(), 4, header.begin() + 12);
    std::copy_n(destination.Bytes.begin(), 4, header.begin() + 16);
    return header;
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> Reply(uint16_t identifier, uint16_t sequence) {
    std::vector<uint8_t> packet = BuildEchoRequest(AF_INET, identifier, sequence, 32);
    // Turns the request (type 8) into a reply (type 0). The checksum bytes stay as computed for
    // the request.
    packet[0] = 0;
    return packet;
}

// An ICMP error quoting a request sent to `quotedTarget`.
std::vector<uint8_t> Error(uint8_t type, uint8_t code, const IpAddress& quotedTarget, uint16_t sequence) {
    // The result is 36 bytes: an 8-byte ICMP header, the quoted 20-byte IP header and the 8-byte
    // request without payload. The identifier is always that of Echo, so only the quoted address
    // and the sequence can tell requests apart.
    const std::vector<uint8_t> header = {type, code, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> request = BuildEchoRequest(AF_INET, Echo.Identifier, sequence, 0);
    return Join(header, Join(Ipv4Header(V4(127, 0, 0, 1), quotedTarget), request));
}

TEST(IcmpPacket, EchoRequestCarriesItsIdentityAndAValidChecksum) {
    // The odd payload of 33 bytes gives 8 + 33 = 41 and makes the checksum deal with a last byte
    // that has no partner.
    const std::vector<uint8_t> packet = BuildEchoRequest(AF_INET, 0xABCD, 0x0102, 33);
    ASSERT_EQ(packet.size(), 41u);
    EXPECT_EQ(packet[0], 8);
    // Identifier and sequence are in network byte order, so AB comes first and the sequence ends
    // in 02.
    EXPECT_EQ(packet[4], 0xAB);
    EXPECT_EQ(packet[7], 0x02);
    EXPECT_EQ(packet[8], 'a');
    // The payload pattern starts again at 'a' after 23 bytes.
    EXPECT_EQ(packet[8 + 23], 'a');
    // Summed together with its own checksum field, a valid packet folds to 0xffff. The lone last
    // byte counts as the high half of a word, and the loop adds the carries back in: 0x2fffd
    // becomes 0xfffd + 2 = 0xffff.
    uint32_t sum = 0;
    for (size_t i = 0; i < packet.size(); i += 2)
        sum += (packet[i] << 8) | (i + 1 < packet.size() ? packet[i + 1] : 0);
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    EXPECT_EQ(sum, 0xffffu);
    EXPECT_EQ(BuildEchoRequest(AF_INET6, 1, 2, 0)[0], 128);
}

TEST(IcmpPacket, OnlyOurReplyFromOurTargetMatches) {
    EXPECT_EQ(ClassifyPacket(Reply(0x1234, 0x42), false, Target, Echo).Kind, ReplyKind::EchoReply);
    // The flag is true when the packet begins with its IP header, which must be skipped to reach
    // the ICMP part.
    EXPECT_EQ(ClassifyPacket(Join(Ipv4Header(Target, Target), Reply(0x1234, 0x42)), true, Target, Echo).Kind,
              ReplyKind::EchoReply);
    // These packets stay close to ones that would match, so each shows which detail rules it out.
    // The truncated one ends after the identifier, before the sequence; the errors come from
    // Router and are judged by the request they quote.
    const std::vector<std::pair<const char*, ReplyKind>> ignored = {
        {"other identifier", ClassifyPacket(Reply(0x1235, 0x42), false, Target, Echo).Kind},
        {"other sequence", ClassifyPacket(Reply(0x1234, 0x41), false, Target, Echo).Kind},
        {"other source", ClassifyPacket(Reply(0x1234, 0x42), false, Router, Echo).Kind},
        {"our own request",
         ClassifyPacket(BuildEchoRequest(AF_INET, 0x1234, 0x42, 8), false, Target, Echo).Kind},
        {"truncated", ClassifyPacket(std::vector<uint8_t>{0, 0, 0, 0, 0x12, 0x34}, false, Target, Echo).Kind},
        {"IPv6 reply type",
         ClassifyPacket(Join({129, 0, 0, 0}, {0x12, 0x34, 0, 0x42}), false, Target, Echo).Kind},
        {"error about another host", ClassifyPacket(Error(3, 1, Router, 0x42), false, Router, Echo).Kind},
        {"error about another sequence", ClassifyPacket(Error(3, 1, Target, 0x43), false, Router, Echo).Kind},
        {"error quoting nothing",
         ClassifyPacket(std::vector<uint8_t>{3, 1, 0, 0, 0, 0, 0, 0}, false, Router, Echo).Kind},
        {"redirect", ClassifyPacket(Error(5, 1, Target, 0x42), false, Router, Echo).Kind},
    };
    for (const auto& [name, kind] : ignored) EXPECT_EQ(kind, ReplyKind::Unrelated) << name;
}

TEST(IcmpPacket, ErrorsAboutOurRequestGiveTheirStatus) {
    // Type, code and expected status. Code 13 of type 3 shares its status with code 1, while type
    // 11 tells transit from reassembly by its code.
    const std::vector<std::tuple<uint8_t, uint8_t, int32_t>> cases = {
        {3, 0, StatusNetUnreachable},        {3, 1, StatusHostUnreachable},
        {3, 2, StatusProtocolUnreachable},   {3, 3, StatusPortUnreachable},
        {3, 13, StatusHostUnreachable},      {11, 0, StatusTtlExpiredTransit},
        {11, 1, StatusTtlExpiredReassembly},
    };
    for (const auto& [type, code, status] : cases) {
        // The error comes from Router, not from Target, and still counts because the quoted
        // request carries our destination, identifier and sequence.
        const ReplyVerdict verdict = ClassifyPacket(
            Join(Ipv4Header(Router, V4(127, 0, 0, 1)), Error(type, code, Target, 0x42)), true, Router, Echo);
        EXPECT_EQ(verdict.Kind, ReplyKind::Error) << int(type) << "/" << int(code);
        EXPECT_EQ(verdict.StatusCode, status) << int(type) << "/" << int(code);
    }
    // ICMPv6 numbers its errors differently: unreachable is type 1 and time exceeded type 3, so
    // the family has to be passed along.
    EXPECT_EQ(StatusOfIcmpError(AF_INET6, 1, 0), StatusNetUnreachable);
    EXPECT_EQ(StatusOfIcmpError(AF_INET6, 1, 3), StatusHostUnreachable);
    EXPECT_EQ(StatusOfIcmpError(AF_INET6, 1, 4), StatusPortUnreachable);
    EXPECT_EQ(StatusOfIcmpError(AF_INET6, 3, 0), StatusTtlExpiredTransit);
    // Type 129 is the echo reply, not an error, and so gives 0.
    EXPECT_EQ(StatusOfIcmpError(AF_INET6, 129, 0), 0);
}

}  // namespace
}  // namespace kestova::net
