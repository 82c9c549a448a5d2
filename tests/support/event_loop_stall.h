// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// How long the thread's event loop went without handling anything while a
// piece of work ran: a timer ticking every 10 ms notes the longest gap
// between two of its ticks. A blocking call shows as a gap as long as the
// call; work handed to another thread while the loop runs shows as a few
// milliseconds.

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdint>

namespace kestova::test {

template <class Work>
qint64 LongestStallMs(Work work) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start();
    work();
    return std::max(longest, clock.elapsed() - last);
}

}  // namespace kestova::test
