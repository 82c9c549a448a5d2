#pragma once
// Runs a piece of a test in a forked child inside a network namespace of its
// own, where only loopback exists: nothing it sends or resolves can leave the
// machine. The child can make loopback ignore echo requests, set the range of
// groups allowed ping sockets, and drop to the unprivileged user "nobody".

#include <functional>
#include <optional>
#include <string>

namespace kestova::test {

struct PrivateNetwork {
    bool IgnoreEchoRequests = false;            // icmp_echo_ignore_all, IPv4 and IPv6
    std::optional<std::string> PingGroupRange;  // net.ipv4.ping_group_range, e.g. "0 2147483647"
    bool AsNobody = false;                      // setuid/setgid 65534 before the body runs
};

struct ChildRun {
    bool Ran = false;    // false: the namespace or the user could not be had
    std::string Reason;  // why not, for GTEST_SKIP
    std::string Output;  // what the body returned
};

// `body` runs in the child; its result comes back through a pipe.
ChildRun RunInPrivateNetwork(const PrivateNetwork& network, const std::function<std::string()>& body);

}  // namespace kestova::test
