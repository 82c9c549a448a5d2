// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: started and answered on the window's thread; the exchange runs on its worker thread.

#include "core/probe/probe_runner.h"

#include "core/probe/ping_probe.h"

namespace kestova {

ProbeRunner::ProbeRunner(SWbemLocatorFactory createLocator)
    : createLocator_(std::move(createLocator)), worker_(new QObject) {
    thread_.setObjectName(QStringLiteral("probe"));
    worker_->moveToThread(&thread_);
    // Deleted on its own thread as that thread ends.
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
}

ProbeRunner::~ProbeRunner() {
    answered_ = nullptr;
    if (!thread_.isRunning()) {
        delete worker_;
        return;
    }
    // The loop ends after the exchange under way; an answer it posted is
    // dropped with receiver_.
    thread_.quit();
    thread_.wait();
}

void ProbeRunner::Start(const QString& host, Answered answered) {
    if (pending_) return;
    pending_ = true;
    answered_ = std::move(answered);
    // Started on first use: a window that never probes holds no thread.
    if (!thread_.isRunning()) thread_.start();
    if (!thread_.isRunning()) {
        QMetaObject::invokeMethod(
            &receiver_, [this] { Deliver(ProbeResult{}); }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        worker_,
        [this, host] {
            const ProbeResult result = QueryPingStatus(createLocator_, host);
            QMetaObject::invokeMethod(
                &receiver_, [this, result] { Deliver(result); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ProbeRunner::Deliver(const ProbeResult& result) {
    pending_ = false;
    // Taken first: the answer may start the next probe.
    const Answered answered = std::move(answered_);
    answered_ = nullptr;
    if (answered) answered(result);
}

}  // namespace kestova
