// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/wbem_private_network.h"

#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestova::test {

namespace {

// Forks a child that isolates itself, runs the body and sends one message back through a pipe: a
// tag byte, then text. Failed marks a setup step that did not work, Done the body's result, so
// "ok" travels as "Dok". The parent reads until the pipe closes, reaps the child and turns the tag
// into a ChildRun. The tag carries the outcome, since the child exits with 0 in both cases.
constexpr char Failed = 'F';
constexpr char Done = 'D';

bool WriteAll(int descriptor, const std::string& text) {
    size_t written = 0;
    // A write may take only part of the text: after 3 of 10 bytes the next call starts at offset 3
    // with 7 left. An interrupted call is retried.
    while (written < text.size()) {
        const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += size_t(n);
    }
    return true;
}

bool WriteSetting(const char* path, const std::string& value) {
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool ok = WriteAll(descriptor, value);
    ::close(descriptor);
    return ok;
}

bool BringUpLoopback() {
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first so that setting IFF_UP keeps the others. The socket serves
    // only as a handle for the two ioctl calls.
    bool ok = ::ioctl(control, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(control, SIOCSIFFLAGS, &request) == 0;
    ::close(control);
    return ok;
}

// Lays a file holding `text` over `path`, in the child's own mount namespace.
bool ReplaceFile(const std::string& path, const std::string& text) {
    char temporary[] = "/tmp/kestova-replaced-XXXXXX";
    const int descriptor = ::mkstemp(temporary);
    if (descriptor < 0) return false;
    const bool written = WriteAll(descriptor, text);
    ::close(descriptor);
    const bool mounted = written && ::mount(temporary, path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    ::unlink(temporary);  // the mount keeps the file for as long as it stands
    return mounted;
}

// The child's side: set up, run, report. Never returns.
[[noreturn]] void RunChild(int report, const PrivateNetwork& network,
                           const std::function<std::string()>& body) {
    auto fail = [report](const std::string& why) {
        // _exit skips the exit handlers and stream buffers copied from the test process, which
        // would otherwise run or be flushed a second time.
        WriteAll(report, std::string(1, Failed) + why + ": " + std::strerror(errno));
        ::_exit(0);
    };
    // This comes first because the loopback and /proc/sys/net steps below act on the network
    // namespace the process is in, and must not touch the machine's own.
    if (::unshare(CLONE_NEWNET) != 0) fail("no network namespace");
    if (!BringUpLoopback()) fail("loopback does not come up");
    if (network.IgnoreEchoRequests && (!WriteSetting("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1") ||
                                       !WriteSetting("/proc/sys/net/ipv6/icmp/echo_ignore_all", "1")))
        fail("echo requests cannot be ignored");
    if (network.PingGroupRange &&
        !WriteSetting("/proc/sys/net/ipv4/ping_group_range", *network.PingGroupRange))
        fail("ping_group_range cannot be set");
    if (!network.ReplacedFiles.empty()) {
        // The new namespace starts as a copy whose mounts may still be shared with the original;
        // making them private keeps the file mounts below from spreading back.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            fail("no private mount namespace");
        for (const auto& [path, text] : network.ReplacedFiles)
            if (!ReplaceFile(path, text)) fail("cannot lay a file over " + path);
    }
    if (network.AsNobody) {
        const gid_t nobody = 65534;
        // Groups go before the user: after setuid the process no longer has the privilege to
        // change them. The drop comes last since the setup above needs that privilege.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            fail("cannot become nobody");
    }
    std::string output;
    try {
        output = body();
    } catch (...) {
        // An exception must not unwind into the child's copy of the test runner, so it becomes an
        // ordinary result that the test can compare.
        output = "exception";
    }
    // The tag is sent even for an empty output, so the parent can tell that from a child that died
    // silently.
    WriteAll(report, std::string(1, Done) + output);
    ::_exit(0);
}

}  // namespace

ChildRun RunInPrivateNetwork(const PrivateNetwork& network, const std::function<std::string()>& body) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {false, "no pipe", {}};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return {false, "no fork", {}};
    }
    if (child == 0) {
        ::close(pipe[0]);
        RunChild(pipe[1], network, body);
    }
    ::close(pipe[1]);
    // Reading ends only when no write end is open, hence the parent closed its own above. It reads
    // before waiting, as a child with more output than the pipe holds would block and never exit.
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer, size_t(n));
    }
    ::close(pipe[0]);
    // This is the raw wait status, not the exit code: on Linux exit code 1 shows as 256, and death
    // by signal 9 without a core dump as 9.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that died before it could report is a failure of the body, not
    // a reason to skip.
    if (received.empty()) return {true, {}, "the child died with status " + std::to_string(status)};
    if (received[0] == Failed) return {false, received.substr(1), {}};
    return {true, {}, received.substr(1)};
}

}  // namespace kestova::test
