// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/clock.h"

#include <QDateTime>
#include <deque>

namespace kestova::test {

// A clock under the test's control. Readings can be queued one by one (to
// make the two readings of an append differ) or the clock can stand still.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2013, 10, 14), QTime(8, 5, 9)));
    QDateTime Now() const override;

    void Set(const QDateTime& now) { now_ = now; }
    void AdvanceSeconds(qint64 seconds) { now_ = now_.addSecs(seconds); }
    void AdvanceHours(qint64 hours) { now_ = now_.addSecs(hours * 3600); }
    void AdvanceDays(qint64 days) { now_ = now_.addDays(days); }
    // The next readings return these, in order; then the clock stands at the last.
    void QueueReadings(std::initializer_list<QDateTime> readings);
    int Readings() const { return readings_; }

private:
    mutable QDateTime now_;
    mutable std::deque<QDateTime> queued_;
    mutable int readings_ = 0;
};

}  // namespace kestova::test
