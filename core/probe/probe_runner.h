// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: started and answered on the window's thread; the exchange runs on its worker thread.
// The probe off the window's thread. The exchange with the management
// service blocks for as long as the ping takes (with the local service a name
// lookup and an echo, two seconds at most), so it runs unchanged on a worker
// thread of its own. Its answer comes back to the thread that started it as a
// queued call, which whatever event loop that thread runs at the moment hands
// over: the main loop, an error box's, the tray menu's. The caller's thread
// never waits for the service and never runs a loop of its own.
//
// One probe at a time: Start only when nothing is pending.

#include "core/probe/probe_result.h"
#include "core/probe/wbem_interfaces.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

namespace kestova {

class ProbeRunner {
public:
    using Answered = std::function<void(const ProbeResult& result)>;

    explicit ProbeRunner(SWbemLocatorFactory createLocator);
    // Waits for the probe under way, which the service's own time-outs bound;
    // its answer goes to no one.
    ~ProbeRunner();
    ProbeRunner(const ProbeRunner&) = delete;
    ProbeRunner& operator=(const ProbeRunner&) = delete;

    // From Start until the answer has been handed over (or, abandoned, until
    // the exchange has ended).
    bool Pending() const { return pending_; }

    // QueryPingStatus for `host` on the worker; `answered` runs later on this
    // thread, from its event loop, with Pending already false. A worker that
    // cannot be had is a service that cannot be reached: the answer is -1.
    void Start(const QString& host, Answered answered);

    // The probe under way goes on to its end, but its answer goes to no one.
    void Abandon() { answered_ = nullptr; }

private:
    void Deliver(const ProbeResult& result);

    const SWbemLocatorFactory createLocator_;
    QThread thread_;
    QObject* worker_;   // lives on thread_: the exchange runs in its context
    QObject receiver_;  // lives on this thread: the answer is handed over in its context
    Answered answered_;
    bool pending_ = false;
};

}  // namespace kestova
