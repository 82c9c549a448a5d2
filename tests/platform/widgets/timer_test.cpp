// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/timer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <climits>
#include <functional>

namespace {

// A countdown that has run for a while and is set again. "Continued" means
// the remaining time still shows the time waited; "restarted" that a full
// new period began at the operation.
enum class Outcome { Continued, Restarted, Stopped };

// One row: the timer's state at the start, the operation applied after a short wait, and what must
// have become of the countdown.
struct RuleCase {
    const char* name;
    bool startEnabled;
    uint32_t startInterval;
    std::function<void(TTimer&)> operation;
    Outcome outcome;
    // Read only for Restarted; the other rows put 0.
    uint32_t period;  // the full period of a restarted countdown
};

class TimerRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TimerRules, CountdownAfterOperation) {
    const RuleCase& rule = GetParam();
    TTimer timer;
    timer.SetInterval(rule.startInterval);
    timer.SetEnabled(rule.startEnabled);
    const int waited = 150;
    QTest::qWait(waited);
    rule.operation(timer);
    switch (rule.outcome) {
        case Outcome::Continued:
            ASSERT_TRUE(timer.IsArmed());
            // After 150 ms of a 10000 ms period at most 9850 may remain. A countdown begun anew
            // would show nearly 10000 and fail.
            EXPECT_LE(timer.RemainingTime(), static_cast<int>(rule.startInterval) - waited);
            break;
        case Outcome::Restarted:
            ASSERT_TRUE(timer.IsArmed());
            // Half the wait is the margin for a slow machine: with a period of 10000 more than
            // 9925 must remain, which a countdown that merely went on, at 9850 or less, cannot
            // show.
            EXPECT_GT(timer.RemainingTime(), static_cast<int>(rule.period) - waited / 2);
            break;
        case Outcome::Stopped:
            EXPECT_FALSE(timer.IsArmed());
            EXPECT_EQ(timer.RemainingTime(), -1);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TimerRules,
    ::testing::Values(
        RuleCase{"EnableWhenEnabled", true, 10000, [](TTimer& t) { t.SetEnabled(true); }, Outcome::Continued,
                 0},
        RuleCase{"SameInterval", true, 10000, [](TTimer& t) { t.SetInterval(10000); }, Outcome::Continued, 0},
        RuleCase{"OtherInterval", true, 10000, [](TTimer& t) { t.SetInterval(20000); }, Outcome::Restarted,
                 20000},
        RuleCase{"ShorterInterval", true, 10000, [](TTimer& t) { t.SetInterval(5000); }, Outcome::Restarted,
                 5000},
        RuleCase{"DisableThenEnable", true, 10000,
                 [](TTimer& t) {
                     // Switching off drops the time already waited, so switching on begins a full
                     // period even with no pause between the two calls.
                     t.SetEnabled(false);
                     t.SetEnabled(true);
                 },
                 Outcome::Restarted, 10000},
        RuleCase{"Disable", true, 10000, [](TTimer& t) { t.SetEnabled(false); }, Outcome::Stopped, 0},
        RuleCase{"IntervalZeroIsIdle", true, 10000, [](TTimer& t) { t.SetInterval(0); }, Outcome::Stopped, 0},
        RuleCase{"IdleGetsInterval", true, 0, [](TTimer& t) { t.SetInterval(8000); }, Outcome::Restarted,
                 8000},
        RuleCase{"IntervalWhileDisabled", false, 10000, [](TTimer& t) { t.SetInterval(3000); },
                 Outcome::Stopped, 0},
        RuleCase{"EnableAfterIntervalWhileDisabled", false, 10000,
                 [](TTimer& t) {
                     // An interval set while disabled is kept but arms nothing; enabling then
                     // counts from 3000, not from the 10000 of the start.
                     t.SetInterval(3000);
                     t.SetEnabled(true);
                 },
                 Outcome::Restarted, 3000},
        RuleCase{"DisableWhenDisabled", false, 10000, [](TTimer& t) { t.SetEnabled(false); },
                 Outcome::Stopped, 0}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(Timer, CreatedEnabledWithOneSecondAndArmed) {
    TTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_TRUE(timer.IsArmed());
    EXPECT_GT(timer.RemainingTime(), 500);
    EXPECT_LE(timer.RemainingTime(), 1000);
}

TEST(Timer, IdleTimerKeepsItsFlagAndNeverTicks) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    // A plain QTimer with interval 0 fires on each pass of the event loop. Here 0 means idle: no
    // ticks, while Enabled() stays true, so that a later interval can arm the timer again.
    timer.SetInterval(0);
    QTest::qWait(100);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(ticks, 0);
}

TEST(Timer, TicksRepeatWhileArmedAndStopWhenDisabled) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(20);
    // Three ticks need about 60 ms; the 5000 ms are only the limit for a busy machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    timer.SetEnabled(false);
    // Read after disabling, so that ticks beyond the third that came during the wait are not taken
    // for late ones.
    const int seen = ticks;
    QTest::qWait(100);
    EXPECT_EQ(ticks, seen);
}

TEST(Timer, TicksMissedWhileBusyComeAsOne) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(50);
    // Sleeping runs no event loop, so no tick can be delivered until processEvents() below.
    QThread::msleep(400);  // eight periods fall due while the thread is busy
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
}

TEST(Timer, PeriodBeyondQtRangeWaitsTheLongestArmablePeriod) {
    TTimer timer;
    // More than an int of milliseconds can hold (2147483647). Interval() still gives back the
    // value as set; only the countdown is cut to the limit.
    timer.SetInterval(3'000'000'000u);
    EXPECT_EQ(timer.Interval(), 3'000'000'000u);
    ASSERT_TRUE(timer.IsArmed());
    // Allows one second to pass between arming and reading.
    EXPECT_GT(timer.RemainingTime(), INT_MAX - 1000);
}

}  // namespace
