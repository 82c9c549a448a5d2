// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Runs a piece of a test in a forked child inside a network namespace of its
// own, where only loopback exists: nothing it sends or resolves can leave the
// machine. The child can make loopback ignore echo requests, set the range of
// groups allowed ping sockets, lay files of its own over system files (the
// resolver's settings) in a private mount namespace, and drop to the
// unprivileged user "nobody".

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestova::test {

struct PrivateNetwork {
    bool IgnoreEchoRequests = false;            // icmp_echo_ignore_all, IPv4 and IPv6
    std::optional<std::string> PingGroupRange;  // net.ipv4.ping_group_range, e.g. "0 2147483647"
    bool AsNobody = false;                      // setuid/setgid 65534 before the body runs
    // (path, text): each file bind-mounted over by one holding the text, seen
    // by the child alone, e.g. {"/etc/resolv.conf", "nameserver 127.0.0.1\n"}.
    std::vector<std::pair<std::string, std::string>> ReplacedFiles;
};

struct ChildRun {
    bool Ran = false;    // false: the namespace or the user could not be had
    std::string Reason;  // why not, for GTEST_SKIP
    std::string Output;  // what the body returned
};

// `body` runs in the child; its result comes back through a pipe.
ChildRun RunInPrivateNetwork(const PrivateNetwork& network, const std::function<std::string()>& body);

}  // namespace kestova::test
