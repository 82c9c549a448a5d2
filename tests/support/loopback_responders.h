// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Slow and silent peers on loopback, for tests that run inside a private
// network namespace (wbem_private_network.h): an echo responder that answers
// every IPv4 echo request only after a delay, and a name server that reads
// every query and never answers. Each runs on a thread of its own until its
// object goes. Both need root (a raw socket, port 53).

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kestova::test {

// Answers from a raw socket; loopback itself must ignore echo requests
// (PrivateNetwork::IgnoreEchoRequests), or the kernel answers first.
class DelayedEchoResponder {
public:
    explicit DelayedEchoResponder(std::chrono::milliseconds delay);
    ~DelayedEchoResponder();
    DelayedEchoResponder(const DelayedEchoResponder&) = delete;
    DelayedEchoResponder& operator=(const DelayedEchoResponder&) = delete;

    // Empty when it runs; why not otherwise.
    const std::string& Failure() const { return failure_; }
    int Answered() const { return answered_.load(); }

private:
    void Run();

    std::chrono::milliseconds delay_;
    int socket_ = -1;
    int stop_[2] = {-1, -1};
    std::string failure_;
    std::atomic<int> answered_{0};
    std::thread thread_;
};

// Listens on 127.0.0.1 port 53 (UDP), where a resolv.conf naming 127.0.0.1
// sends its queries.
class SilentNameServer {
public:
    SilentNameServer();
    ~SilentNameServer();
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    const std::string& Failure() const { return failure_; }
    int QueriesRead() const { return queries_.load(); }

private:
    void Run();

    int socket_ = -1;
    int stop_[2] = {-1, -1};
    std::string failure_;
    std::atomic<int> queries_{0};
    std::thread thread_;
};

}  // namespace kestova::test
