// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The probe timer: a QTimer that keeps the timer rules of the program.
//  - Setting the enabled flag or the interval to the value it already has
//    does nothing: the running countdown goes on.
//  - Setting either to a different value cancels the countdown; if then
//    enabled with an interval above 0, a full new countdown starts at once.
//  - Enabled with interval 0 the timer is idle and never ticks.
//  - Ticks that fall due while the thread is busy come as one tick.
// Created enabled with an interval of 1000 ms.

#include "core/log/day_series.h"
#include "core/log/timer_switch.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

class TTimer : public QObject, public kestova::TimerSwitch {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) override;
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t milliseconds);

    // True while a countdown runs (enabled with an interval above 0).
    bool IsArmed() const;
    // Milliseconds left of the running countdown, -1 when none runs.
    int RemainingTime() const;

    // The tick handler.
    std::function<void()> OnTimer;

private:
    void Rearm();

    bool enabled_ = true;
    uint32_t interval_ = 1000;
    QTimer timer_;
};
