// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The probe cycle without a window: one cycle at a time, a tick kept while
// one is pending and run when it ends (unless the timer stopped or the exit
// abandoned it), a line that waits for another writer's lock and bears the
// time of the try that wrote it, and every error ending where it belongs.
// The stand-in service holds its answer as a ping waits for its reply.

#include "core/cycle/probe_cycle.h"
#include "core/errors.h"
#include "core/probe/ping_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/lock_holder.h"
#include "tests/support/loop_until.h"
#include "tests/support/stand_in_service.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kestova {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::LockHolder;
using test::ReadBytes;
using test::StandInService;

using test::LoopUntil;

// Runs the loop for a while, so that what must not happen has its chance.
void LoopFor(int milliseconds) {
    LoopUntil([] { return false; }, milliseconds);
}

class ProbeCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("LOG")));
        // As the window's creation sets them.
        fName = GetLogFileName(base.path(), clock.Now(), dirName);
        Make(kLogLockWait);
    }

    // A cycle bound as the window binds it: its tick reads the host and
    // starts a cycle; its trace and its errors are kept for the test.
    void Make(std::chrono::milliseconds lockWait) {
        cycle.reset();
        ProbeCycle::Hooks hooks;
        hooks.RunCycle = [this] { cycle->Start(host); };
        hooks.Trace = [this](const QString& line) { trace << line; };
        hooks.AppendLogEntry = [this](int32_t responseTime, WhenLocked whenLocked) {
            if (append) return append(responseTime, whenLocked);
            DayLogContext context;
            context.ExecutableFolder = base.path();
            context.Clock = &clock;
            context.Separators = [] { return RegionalSeparators{}; };
            context.Last = &last;
            return AppendLogEntry(context, responseTime, dirName, fName, whenLocked);
        };
        hooks.LogEntryFailed = [this](const Exception& error) { failures << error.Message(); };
        hooks.TimerArmed = [this] { return timerArmed; };
        hooks.Guard = [this](const std::function<void()>& step) {
            try {
                step();
            } catch (const std::exception& error) {
                unexpected << QString::fromLocal8Bit(error.what());
            }
        };
        cycle = std::make_unique<ProbeCycle>(service.Factory(), std::move(hooks), lockWait);
    }

    QString TodayLog() const { return base.path() + QStringLiteral("/LOG/20131014.log"); }
    static QStringList CycleTrace(const QString& host) {
        return {QStringLiteral("Host: ") + host, QStringLiteral("  RespTime: 3"),
                QStringLiteral("  StatusCode: 0")};
    }
    // One cycle to its end.
    void OneCycle() {
        cycle->Start(host);
        ASSERT_TRUE(LoopUntil([&] { return !cycle->Pending(); }));
    }

    QTemporaryDir base;
    FakeClock clock;  // 2013-10-14 08:05:09
    StandInService service;
    QString host = QStringLiteral("h");
    bool timerArmed = true;
    // Replaces the real append when set.
    std::function<AppendOutcome(int32_t, WhenLocked)> append;
    QStringList trace, failures, unexpected;
    LastAppend last;
    QString dirName, fName;
    std::unique_ptr<ProbeCycle> cycle;
};

TEST_F(ProbeCycleTest, TicksWhilePendingAreKeptAsOneCycleThatRunsWhenTheCycleEnds) {
    service.HoldAnswers(5s);
    cycle->Tick();
    EXPECT_TRUE(cycle->ProbePending());
    for (int tick = 0; tick < 3; ++tick) cycle->Tick();
    ASSERT_TRUE(LoopUntil([&] { return service.Queries == 1; }));
    LoopFor(30);
    EXPECT_EQ(service.Queries, 1);

    // The first answer ends its cycle, and the tick kept meanwhile starts
    // the next at once; that one keeps no tick, so no third follows.
    service.Release();
    ASSERT_TRUE(LoopUntil([&] { return service.Queries == 2; }));
    EXPECT_TRUE(cycle->Pending());
    service.Release();
    ASSERT_TRUE(LoopUntil([&] { return !cycle->Pending(); }));
    LoopFor(50);
    EXPECT_EQ(service.Queries, 2);
    EXPECT_EQ(trace, CycleTrace(host) + CycleTrace(host));
    EXPECT_EQ(ReadBytes(TodayLog()), "2013/10/14 08:05:09 3\r\n2013/10/14 08:05:09 3\r\n");
    EXPECT_TRUE(unexpected.isEmpty());
}

TEST_F(ProbeCycleTest, AClickWhilePendingStartsNothingAndOwesNothing) {
    service.HoldAnswers(5s);
    cycle->Start(QStringLiteral("first"));
    cycle->Start(QStringLiteral("second"));
    cycle->Start(QStringLiteral("third"));
    service.Release();
    ASSERT_TRUE(LoopUntil([&] { return !cycle->Pending(); }));
    LoopFor(50);
    EXPECT_EQ(service.Queries, 1);
    EXPECT_EQ(service.Query, BuildPingQuery(QStringLiteral("first")));
    EXPECT_EQ(trace, CycleTrace(QStringLiteral("first")));
}

// What the exit does: the timer stops (a kept tick is then owed no more),
// or the probe is abandoned (its answer goes to no one and the kept tick is
// dropped with it).
TEST_F(ProbeCycleTest, AStoppedTimerOrAnAbandonedProbeOwesNoKeptTick) {
    for (const bool abandoned : {false, true}) {
        SCOPED_TRACE(abandoned ? "abandoned" : "timer stopped");
        Make(kLogLockWait);
        trace.clear();
        timerArmed = true;
        const int queries = service.Queries;
        service.HoldAnswers(5s);
        cycle->Tick();
        cycle->Tick();
        if (abandoned)
            cycle->Abandon();
        else
            timerArmed = false;
        service.Release();
        ASSERT_TRUE(LoopUntil([&] { return !cycle->Pending(); }));
        LoopFor(50);
        EXPECT_EQ(service.Queries, queries + 1);
        EXPECT_EQ(trace, abandoned ? QStringList() : CycleTrace(host));
        // Nor does the end of a later cycle run it.
        timerArmed = true;
        service.AnswerAtOnce();
        trace.clear();
        OneCycle();
        LoopFor(50);
        EXPECT_EQ(service.Queries, queries + 2);
        EXPECT_EQ(trace, CycleTrace(host));
    }
    EXPECT_TRUE(unexpected.isEmpty());
}

// Another writer holds the log: the cycle stays pending (a tick is kept, a
// click starts nothing) until the line lands, and the line bears the clock
// read by the try that wrote it, not by the first one.
TEST_F(ProbeCycleTest, ALineThatWaitsForTheLockEndsTheCycleLaterWithTheTimeOfItsTry) {
    OneCycle();
    const QByteArray before = ReadBytes(TodayLog());
    std::optional<LockHolder> holder;
    holder.emplace(TodayLog(), LOCK_EX, 30s);
    ASSERT_TRUE(holder->Holding());
    service.HoldAnswers(5s);
    cycle->Start(host);
    service.Release();
    ASSERT_TRUE(LoopUntil([&] { return !cycle->ProbePending(); }));
    LoopFor(50);
    EXPECT_TRUE(cycle->Pending());
    cycle->Tick();
    cycle->Start(QStringLiteral("other"));
    EXPECT_EQ(service.Queries, 2);
    EXPECT_EQ(ReadBytes(TodayLog()), before);

    clock.Set(QDateTime(QDate(2013, 10, 14), QTime(8, 5, 10)));
    holder.reset();
    ASSERT_TRUE(LoopUntil([&] { return ReadBytes(TodayLog()) != before; }));
    EXPECT_EQ(ReadBytes(TodayLog()), before + "2013/10/14 08:05:10 3\r\n");
    // The kept tick runs once the line has landed.
    ASSERT_TRUE(LoopUntil([&] { return service.Queries == 3; }));
    service.Release();
    ASSERT_TRUE(LoopUntil([&] { return !cycle->Pending(); }));
    EXPECT_EQ(trace, CycleTrace(host) + CycleTrace(host) + CycleTrace(host));
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(unexpected.isEmpty());
}

// A lock held past the wait loses the line with the lock's error in the
// trace. The exit's settling gives a waiting line one last try at once,
// which lands when the lock is gone by then; either way the cycle has ended
// and the settling runs no kept tick.
TEST_F(ProbeCycleTest, ALineGivenUpOrSettledEndsTheCycleWithTheLocksErrorOrTheLine) {
    const QString lockError =
        QStringLiteral("EFOpenError:Cannot open file \"%1\". Resource temporarily unavailable")
            .arg(TodayLog());
    Make(100ms);
    OneCycle();
    const QByteArray before = ReadBytes(TodayLog());
    {
        const LockHolder holder(TodayLog(), LOCK_EX, 30s);
        ASSERT_TRUE(holder.Holding());
        QElapsedTimer waited;
        waited.start();
        cycle->Start(host);
        ASSERT_TRUE(LoopUntil([&] { return !cycle->Pending(); }));
        EXPECT_GE(waited.elapsed(), 100);
        EXPECT_EQ(trace.last(), lockError);
        EXPECT_EQ(failures.size(), 1);
    }

    Make(30s);
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "the lock let go before" : "the lock still held");
        trace.clear();
        failures.clear();
        const int queries = service.Queries;
        std::optional<LockHolder> holder;
        holder.emplace(TodayLog(), LOCK_EX, 30s);
        ASSERT_TRUE(holder->Holding());
        cycle->Start(host);
        ASSERT_TRUE(LoopUntil([&] { return !cycle->ProbePending(); }));
        ASSERT_TRUE(cycle->Pending());
        cycle->Tick();
        if (letGo) holder.reset();
        cycle->SettleLogEntry();
        EXPECT_FALSE(cycle->Pending());
        if (letGo) {
            EXPECT_EQ(trace, CycleTrace(host));
            EXPECT_TRUE(failures.isEmpty());
        } else {
            EXPECT_EQ(trace, CycleTrace(host) << lockError);
            EXPECT_EQ(failures.size(), 1);
        }
        LoopFor(50);
        EXPECT_EQ(service.Queries, queries + 1);
    }
    EXPECT_EQ(ReadBytes(TodayLog()), before + "2013/10/14 08:05:09 3\r\n");
    EXPECT_TRUE(unexpected.isEmpty());
}

// Errors of the log's kinds are the cycle's own: traced, and the next cycle
// runs as usual. Any other error goes to the owner's guard; the cycle ends
// all the same.
TEST_F(ProbeCycleTest, ANamedErrorIsTracedAndAnyOtherGoesToTheOwner) {
    append = [](int32_t, WhenLocked) -> AppendOutcome { throw EWriteError(); };
    OneCycle();
    EXPECT_EQ(trace, CycleTrace(host) << QStringLiteral("EWriteError:Stream write error"));
    EXPECT_EQ(failures, QStringList{QStringLiteral("Stream write error")});
    EXPECT_TRUE(unexpected.isEmpty());

    trace.clear();
    append = [](int32_t, WhenLocked) -> AppendOutcome { throw std::runtime_error("out of luck"); };
    OneCycle();
    EXPECT_EQ(trace, CycleTrace(host));
    EXPECT_EQ(unexpected, QStringList{QStringLiteral("out of luck")});
    EXPECT_EQ(failures.size(), 1);

    append = nullptr;
    trace.clear();
    OneCycle();
    EXPECT_EQ(trace, CycleTrace(host));
    EXPECT_EQ(ReadBytes(TodayLog()), "2013/10/14 08:05:09 3\r\n");
}

}  // namespace
}  // namespace kestova
