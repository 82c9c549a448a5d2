// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/net/icmp_echo.h"

#include "platform/net/echo_status.h"
#include "platform/net/icmp_packet.h"
#include "platform/net/readable_wait.h"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>

namespace kestova::net {

namespace {

using Clock = WaitClock;

int32_t StatusOfErrno(int error) {
    switch (error) {
        case ENETUNREACH:
            return StatusNetUnreachable;
        case EHOSTUNREACH:
            return StatusHostUnreachable;
        case ENOPROTOOPT:
            return StatusProtocolUnreachable;
        case ECONNREFUSED:
            return StatusPortUnreachable;
        default:
            return StatusGeneralFailure;
    }
}

// An ICMP error queued on a datagram socket; the kernel has already matched
// it to this socket by the identifier. 0 when the queue held nothing of ours.
int32_t ReadErrorQueue(const IcmpSocket& socket, const EchoIdentity& echo) {
    uint8_t quoted[576];
    alignas(cmsghdr) char control[512];
    iovec io{quoted, sizeof quoted};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t length = ::recvmsg(socket.Descriptor(), &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (length < 0) {
        // No queued error: the socket's pending error says what happened.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.Descriptor(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0)
            return StatusOfErrno(error);
        return 0;
    }
    const uint8_t requestType = echo.Target.Family == AF_INET6 ? 128 : 8;
    if (length >= 8 && quoted[0] == requestType && uint16_t(quoted[6] << 8 | quoted[7]) != echo.Sequence)
        return 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        const bool isError = (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_RECVERR) ||
                             (header->cmsg_level == IPPROTO_IPV6 && header->cmsg_type == IPV6_RECVERR);
        if (!isError) continue;
        const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(header));
        if (error->ee_origin == SO_EE_ORIGIN_ICMP || error->ee_origin == SO_EE_ORIGIN_ICMP6) {
            const int32_t status = StatusOfIcmpError(echo.Target.Family, error->ee_type, error->ee_code);
            return status != 0 ? status : StatusGeneralFailure;
        }
        return StatusOfErrno(int(error->ee_errno));
    }
    return 0;
}

// What ClassifyPacket reads of a packet: its headers (an IPv4 header of 60
// bytes at most, the ICMP header, and for an error the quoted IP and ICMP
// headers), 136 bytes at most. A longer packet is read cut short, with the
// same verdict.
constexpr size_t kPacketPrefix = 576;

// Reads every packet waiting on the socket. A verdict about our echo ends the
// wait; anything else is dropped.
std::optional<ReplyVerdict> ReadPackets(const IcmpSocket& socket, const EchoIdentity& echo) {
    const bool withIpHeader = socket.Kind() == IcmpSocketKind::Raw && socket.Family() == AF_INET;
    uint8_t buffer[kPacketPrefix];
    for (;;) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length = ::recvfrom(socket.Descriptor(), buffer, sizeof buffer, MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
            if (errno == EINTR) continue;
            return ReplyVerdict{ReplyKind::Error, StatusOfErrno(errno)};
        }
        const auto source = IpAddress::FromSockaddr(reinterpret_cast<sockaddr*>(&from), fromLength);
        if (!source) continue;
        const ReplyVerdict verdict =
            ClassifyPacket(std::span(buffer, size_t(length)), withIpHeader, *source, echo);
        if (verdict.Kind != ReplyKind::Unrelated) return verdict;
    }
}

// What the socket has to say about our echo, if anything yet, going by the
// events poll() reported: its reply, an error about it, or a failure of the
// socket itself.
std::optional<EchoResult> Examine(const IcmpSocket& socket, const EchoIdentity& echo, short events,
                                  Clock::time_point start) {
    if (events & POLLNVAL) return EchoResult{StatusGeneralFailure, std::nullopt};
    if (events & POLLERR) {
        const int32_t status = ReadErrorQueue(socket, echo);
        if (status != 0) return EchoResult{status, std::nullopt};
    }
    if (!(events & POLLIN)) return std::nullopt;
    const std::optional<ReplyVerdict> verdict = ReadPackets(socket, echo);
    if (!verdict) return std::nullopt;
    if (verdict->Kind != ReplyKind::EchoReply) return EchoResult{verdict->StatusCode, std::nullopt};
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return EchoResult{StatusSuccess, int32_t(elapsed.count())};
}

// A socket kept across probes may hold late replies and errors of earlier
// echoes: they go before this echo is sent, so none can pass for its answer.
// One poll() tells whether there is anything; the queues are read only when
// it says so, which at a steady probe is hardly ever.
void DrainStale(const IcmpSocket& socket) {
    pollfd watch{socket.Descriptor(), POLLIN, 0};
    while (::poll(&watch, 1, 0) < 0 && errno == EINTR) {
    }
    uint8_t discard[kPacketPrefix];
    if (watch.revents & POLLIN) {
        while (::recv(socket.Descriptor(), discard, sizeof discard, MSG_DONTWAIT | MSG_TRUNC) >= 0 ||
               errno == EINTR) {
        }
    }
    if (watch.revents & POLLERR) {
        while (::recv(socket.Descriptor(), discard, sizeof discard, MSG_DONTWAIT | MSG_ERRQUEUE) >= 0) {
        }
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(socket.Descriptor(), SOL_SOCKET, SO_ERROR, &error, &size);
    }
}

// Each echo of the process gets the next sequence number, so two echoes in a
// row on one socket (whose identifier a datagram socket fixes) never match
// each other's replies.
uint16_t NextSequence() {
    static std::atomic<uint16_t> next{uint16_t(QRandomGenerator::global()->generate())};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

EchoResult SendEcho(const IcmpSocket& socket, const IpAddress& target, uint32_t payloadSize,
                    std::chrono::milliseconds timeout) {
    if (!socket.IsOpen() || socket.Family() != target.Family) return {StatusGeneralFailure, std::nullopt};

    EchoIdentity echo;
    echo.Target = target;
    echo.Identifier = uint16_t(QRandomGenerator::global()->generate());
    echo.Sequence = NextSequence();

    const std::vector<uint8_t> request =
        BuildEchoRequest(target.Family, echo.Identifier, echo.Sequence, payloadSize);
    sockaddr_storage address;
    const socklen_t addressLength = target.ToSockaddr(address);

    DrainStale(socket);
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + timeout;
    if (::sendto(socket.Descriptor(), request.data(), request.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&address), addressLength) < 0)
        return {StatusOfErrno(errno), std::nullopt};
    if (socket.Kind() == IcmpSocketKind::Datagram) {
        const std::optional<uint16_t> identifier = socket.DatagramIdentifier();
        if (!identifier) return {StatusGeneralFailure, std::nullopt};
        echo.Identifier = *identifier;
    }

    // What the socket holds is read as it arrives, so the time is taken then.
    // The wait's state is one reference, which std::function keeps without
    // an allocation.
    struct Wait {
        const IcmpSocket& Socket;
        const EchoIdentity& Echo;
        Clock::time_point Start;
        EchoResult Result{StatusTimedOut, std::nullopt};
    } wait{socket, echo, start};
    WaitReadable(socket.Descriptor(), deadline, [&wait](short events) {
        const std::optional<EchoResult> found = Examine(wait.Socket, wait.Echo, events, wait.Start);
        if (found) wait.Result = *found;
        return found.has_value();
    });
    return wait.Result;
}

}  // namespace kestova::net
