// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: called on the probe's worker thread; a name's resolver call runs on a thread of its own.

#include "platform/net/host_lookup.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace kestova::net {

namespace {

std::atomic<int> pendingLookups{0};

// One lookup, shared by the caller and the thread that runs it. The thread
// writes only here and keeps it alive until it is done, so a caller that
// stopped waiting simply lets go of its share.
struct Lookup {
    explicit Lookup(std::string name) : Name(std::move(name)) {}
    ~Lookup() {
        if (Signal >= 0) ::close(Signal);
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    const std::string Name;
    std::vector<IpAddress> Addresses;  // written before Done is set
    std::atomic<bool> Done{false};
    const int Signal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  // readable once done
};

void Run(const std::shared_ptr<Lookup>& lookup) {
    lookup->Addresses = ResolveName(lookup->Name.c_str(), false);
    lookup->Done.store(true, std::memory_order_release);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(lookup->Signal, &one, sizeof one);
    pendingLookups.fetch_sub(1);
}

std::vector<IpAddress> LookUpName(std::string name, WaitClock::time_point deadline) {
    auto lookup = std::make_shared<Lookup>(std::move(name));
    if (lookup->Signal < 0) return {};
    if (pendingLookups.fetch_add(1) >= MaximumPendingLookups) {
        pendingLookups.fetch_sub(1);
        return {};
    }
    try {
        std::thread([lookup] { Run(lookup); }).detach();
    } catch (const std::system_error&) {
        pendingLookups.fetch_sub(1);
        return {};
    }
    const bool answered = WaitReadable(lookup->Signal, deadline, [&lookup](short /*events*/) {
        return lookup->Done.load(std::memory_order_acquire);
    });
    if (!answered) return {};
    return lookup->Addresses;
}

}  // namespace

std::vector<IpAddress> ResolveHost(const QString& host, WaitClock::time_point deadline) {
    if (host.isEmpty() || host.contains(QChar(u'\0'))) return {};
    const QByteArray name = host.toUtf8();
    // A literal needs no resolver, and no thread.
    std::vector<IpAddress> addresses = ResolveName(name.constData(), true);
    if (!addresses.empty()) return addresses;
    return LookUpName(name.toStdString(), deadline);
}

}  // namespace kestova::net
