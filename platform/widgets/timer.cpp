// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/timer.h"

#include "core/errors.h"

#include <algorithm>
#include <climits>

TTimer::TTimer(QObject* parent) : QObject(parent) {
    // QTimer queues no missed ticks: a thread that was busy sees one timeout
    // when it comes back. A precise timer keeps the countdown to the period
    // asked for; a coarse one may shift long periods by up to 5 %.
    timer_.setSingleShot(false);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer) OnTimer();
    });
    Rearm();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Rearm();
}

void TTimer::SetInterval(uint32_t milliseconds) {
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    Rearm();
}

bool TTimer::IsArmed() const {
    return timer_.isActive();
}

int TTimer::RemainingTime() const {
    return timer_.isActive() ? timer_.remainingTime() : -1;
}

void TTimer::Rearm() {
    timer_.stop();
    if (!enabled_ || interval_ == 0) return;
    // QTimer counts in int milliseconds. Longer periods (only reachable while
    // the interval field still holds an unclamped value) wait the longest
    // period the platform can arm, about 24.8 days, as a system timer would.
    const uint32_t longest = static_cast<uint32_t>(INT_MAX);
    timer_.start(static_cast<int>(std::min(interval_, longest)));
    if (!timer_.isActive()) throw kestova::EOutOfResources(kestova::kNotEnoughTimers);
}
