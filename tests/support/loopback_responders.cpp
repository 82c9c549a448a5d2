// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/loopback_responders.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace kestova::test {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so call it straight after the call that failed.
std::string Why(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The Internet checksum: big-endian 16-bit words are added, carries are folded back into the low
// half and the result is inverted. Words 0xf000 and 0x2000 give 0x11000, folded to 0x1001,
// inverted to 0xeffe.
uint16_t Checksum(const std::vector<uint8_t>& bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) sum += uint32_t(bytes[i] << 8 | bytes[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero: 0xab adds 0xab00.
    if (bytes.size() % 2) sum += uint32_t(bytes.back()) << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

// Waits for the socket or the stop pipe; false once stopped.
bool Wait(int socket, int stop, int timeoutMs) {
    pollfd watch[2] = {{socket, POLLIN, 0}, {stop, POLLIN, 0}};
    while (::poll(watch, 2, timeoutMs) < 0 && errno == EINTR) {
    }
    // A timeout also gives true, so callers must read the socket without blocking.
    return !(watch[1].revents & POLLIN);
}

// Order matters: the byte wakes the thread out of poll, join waits for it to end, and only then
// are the descriptors closed, so the thread never polls a closed one. After a failed constructor
// there is no thread, and descriptors still at -1 are passed over.
void Stop(std::thread& thread, int stop[2], int socket) {
    if (thread.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop[1], &byte, 1);
        thread.join();
    }
    for (int descriptor : {stop[0], stop[1], socket})
        if (descriptor >= 0) ::close(descriptor);
}

}  // namespace

// The thread starts last, once the socket and the pipe it uses exist. A failure before that leaves
// the reason in failure_ and no thread.
DelayedEchoResponder::DelayedEchoResponder(std::chrono::milliseconds delay) : delay_(delay) {
    socket_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (socket_ < 0) {
        failure_ = Why("no raw ICMP socket");
        return;
    }
    if (::pipe2(stop_, O_CLOEXEC) != 0) {
        failure_ = Why("no pipe");
        return;
    }
    thread_ = std::thread([this] { Run(); });
}

DelayedEchoResponder::~DelayedEchoResponder() {
    Stop(thread_, stop_, socket_);
}

// Each round waits until a packet comes, the oldest reply falls due or the stop byte arrives, then
// sends what is due and queues replies to the requests waiting in the socket.
void DelayedEchoResponder::Run() {
    struct Reply {
        Clock::time_point Due;
        sockaddr_in To;
        std::vector<uint8_t> Packet;
    };
    std::deque<Reply> pending;  // in the order they fall due: one delay for all
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        int timeout = -1;
        if (!pending.empty()) {
            // Rounded up: with 0.4 ms left, rounding down would give 0 and poll would spin until
            // the reply is due.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(pending.front().Due - Clock::now());
            // An overdue reply gives a negative figure, which poll would take as no time limit.
            timeout = int(std::max<int64_t>(0, left.count()));
        }
        if (!Wait(socket_, stop_[0], timeout)) return;
        while (!pending.empty() && pending.front().Due <= Clock::now()) {
            const Reply& reply = pending.front();
            if (::sendto(socket_, reply.Packet.data(), reply.Packet.size(), 0,
                         reinterpret_cast<const sockaddr*>(&reply.To), sizeof reply.To) >= 0)
                answered_.fetch_add(1);
            // Removed whether or not it was sent, so a failing address cannot hold up the queue;
            // the reference above ends here.
            pending.pop_front();
        }
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0) break;
            // A raw IPv4 socket reads the IP header too.
            const size_t header = size_t(buffer[0] & 0x0f) * 4;
            // A first byte of 0x45 means 5 words, a 20-byte header, so anything under 28 bytes is
            // skipped. Type 8 with code 0 is an echo request; other ICMP traffic, replies
            // included, is passed over.
            if (size_t(n) < header + 8 || buffer[header] != 8 || buffer[header + 1] != 0) continue;
            std::vector<uint8_t> packet(buffer.begin() + ptrdiff_t(header), buffer.begin() + n);
            packet[0] = 0;  // echo reply, same identifier, sequence and payload
            // The checksum is taken with its own field at zero, then stored high byte first.
            packet[2] = packet[3] = 0;
            const uint16_t sum = Checksum(packet);
            packet[2] = uint8_t(sum >> 8);
            packet[3] = uint8_t(sum);
            pending.push_back({Clock::now() + delay_, from, std::move(packet)});
        }
    }
}

SilentNameServer::SilentNameServer() {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        failure_ = Why("cannot listen on 127.0.0.1 port 53");
        return;
    }
    if (::pipe2(stop_, O_CLOEXEC) != 0) {
        failure_ = Why("no pipe");
        return;
    }
    thread_ = std::thread([this] { Run(); });
}

SilentNameServer::~SilentNameServer() {
    Stop(thread_, stop_, socket_);
}

void SilentNameServer::Run() {
    char query[4096];
    // The inner loop empties the socket without blocking, then the outer one sleeps until more
    // queries or the stop byte come.
    while (Wait(socket_, stop_[0], -1)) {
        while (::recv(socket_, query, sizeof query, MSG_DONTWAIT) > 0) queries_.fetch_add(1);
    }
}

}  // namespace kestova::test
