// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/fake_clock.h"

namespace kestova::test {

// Now() moves a queued time into now_ before returning it, so the clock stands there once the
// queue is empty, and a Set() made while readings wait is overwritten.
FakeClock::FakeClock(QDateTime now) : now_(std::move(now)) {}

QDateTime FakeClock::Now() const {
    ++readings_;
    if (!queued_.empty()) {
        now_ = queued_.front();
        queued_.pop_front();
    }
    return now_;
}

void FakeClock::QueueReadings(std::initializer_list<QDateTime> readings) {
    queued_.insert(queued_.end(), readings.begin(), readings.end());
}

}  // namespace kestova::test
