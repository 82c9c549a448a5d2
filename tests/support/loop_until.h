// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Waiting in a test for what the event loop delivers: a queued answer from
// another thread, a single-shot timer's retry.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kestova::test {

// Runs the thread's event loop until the condition holds or the time is up.
template <class Condition>
bool LoopUntil(Condition condition, int milliseconds = 3000) {
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer wake;  // so that the wait notices the time is up
    wake.start(10);
    while (!condition() && elapsed.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return condition();
}

}  // namespace kestova::test
