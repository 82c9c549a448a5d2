// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The floor of a probe cycle's processor time: once a second, one ICMP echo
// to 127.0.0.1 (send, then a blocking receive of whatever comes) and one
// line appended to a file and flushed (open, write, fdatasync, close), on
// one thread, with nothing else. The benchmark script runs it beside the
// program, in the same network namespace and with its file on the same file
// system, so the two meet the same machine.
//   kestova_bare_cycle SECONDS FILE SEGMENT_SECONDS
// Output: one "ms_per_cycle=..." line per segment of SEGMENT_SECONDS cycles,
// from the scheduler's count of the time the thread ran
// (/proc/self/schedstat).

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

double ScheduledMilliseconds() {
    std::ifstream stat("/proc/self/schedstat");
    unsigned long long nanoseconds = 0;
    stat >> nanoseconds;
    return double(nanoseconds) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SECONDS FILE SEGMENT_SECONDS\n", argv[0]);
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    const char* file = argv[2];
    const int segment = std::atoi(argv[3]);
    if (seconds < 1 || segment < 1) return 2;
    // A ping socket where the system allows one, else a raw one (root), as
    // the program opens them.
    int echo = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    const bool raw = echo < 0;
    if (raw) echo = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (echo < 0) {
        std::perror("bare cycle: no ICMP socket");
        return 1;
    }
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // An echo request of 32 bytes of payload; a ping socket fills in the
    // identifier and the checksum, a raw one is given a correct checksum for
    // this identifier and sequence of 0.
    unsigned char request[40] = {8, 0, 0xf7, 0xff};
    const char line[] = "2013/10/14 12:00:00 15\r\n";

    double segmentStart = ScheduledMilliseconds();
    for (int cycle = 1; cycle <= seconds; ++cycle) {
        const timespec second{1, 0};
        ::nanosleep(&second, nullptr);
        unsigned char reply[576];
        if (::sendto(echo, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&loopback),
                     sizeof loopback) < 0 ||
            ::recv(echo, reply, sizeof reply, 0) < 0) {
            std::perror("bare cycle: echo");
            return 1;
        }
        const int log = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (log < 0 || ::write(log, line, sizeof line - 1) != ssize_t(sizeof line - 1) ||
            ::fdatasync(log) != 0) {
            std::perror("bare cycle: append");
            return 1;
        }
        ::close(log);
        if (cycle % segment == 0) {
            const double now = ScheduledMilliseconds();
            std::printf("ms_per_cycle=%.4f\n", (now - segmentStart) / segment);
            std::fflush(stdout);
            segmentStart = now;
        }
    }
    return 0;
}
