// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window while another program holds today's log locked: the cycle's
// line is tried again from the event loop, so the window goes on serving
// its events meanwhile; the line lands once the lock is let go within
// kLogLockWait and is lost only past it; the cycle counts as pending all
// that time; and the way out settles the waiting line before it writes its
// own files, never after them.

#include "core/log/day_log.h"
#include "platform/widgets/timer.h"
#include "tests/support/cycle_end.h"
#include "tests/support/lock_holder.h"
#include "tests/support/window_fixture.h"
#include "ui/session_end.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <optional>

namespace kestova::test {
namespace {

using namespace std::chrono_literals;

class Form2LogLockTest : public Form2Test {
protected:
    // A started window whose log holds one line already, so another
    // program can lock it.
    TForm2& StartedWithALog() {
        TForm2& window = Started();
        window.Button1->click();
        WaitForCycleEnd(window);
        EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3));
        return window;
    }

    // Clicks "Ping Test" and runs the loop until the probe has answered and
    // the append meets the lock.
    void ClickAndMeetTheLock(TForm2& window) {
        window.Button1->click();
        ASSERT_TRUE(WaitFor([&] { return !window.ProbePending(); }));
        ASSERT_TRUE(window.CyclePending());
    }

    QString LockError() const {
        return QStringLiteral("EFOpenError:Cannot open file \"%1\". Resource temporarily unavailable")
            .arg(TodayLog());
    }

    QString Picture() const { return LogFolder() + QStringLiteral("/20131014.jpg"); }

    static struct timespec ModifiedAt(const QString& path) {
        struct stat status {};
        ::stat(QFile::encodeName(path).constData(), &status);
        return status.st_mtim;
    }
};

TEST_F(Form2LogLockTest, WhileTheLockIsHeldTheWindowServesItsEventsAndTheLineLandsOnceItIsLetGo) {
    TForm2& form = StartedWithALog();
    QByteArray before = ReadBytes(TodayLog());
    // A writer's lock and a reader's: either keeps the append waiting.
    for (const int operation : {LOCK_EX, LOCK_SH}) {
        SCOPED_TRACE(operation == LOCK_EX ? "a writer's lock" : "a reader's lock");
        std::optional<LockHolder> holder;
        holder.emplace(TodayLog(), operation, 30s);
        ASSERT_TRUE(holder->Holding());
        ClickAndMeetTheLock(form);

        // The thread serves its events meanwhile: a zero-timer and a posted
        // call run, and a second "Ping Test" starts no other cycle.
        int zeroTimer = 0;
        bool posted = false;
        QTimer zero;
        zero.setInterval(0);
        QObject::connect(&zero, &QTimer::timeout, [&] { ++zeroTimer; });
        zero.start();
        QMetaObject::invokeMethod(
            &form, [&] { posted = true; }, Qt::QueuedConnection);
        const int queries = service.Queries;
        form.Button1->click();
        QTest::qWait(200);
        EXPECT_GT(zeroTimer, 20);
        EXPECT_TRUE(posted);
        EXPECT_TRUE(form.CyclePending());
        EXPECT_EQ(service.Queries, queries);
        EXPECT_EQ(ReadBytes(TodayLog()), before);

        // Time goes by while the lock is held: the line that lands bears
        // the time of the try that wrote it.
        clock.AdvanceSeconds(1);
        holder.reset();
        WaitForCycleEnd(form);
        EXPECT_EQ(ReadBytes(TodayLog()), before + LogLine(3));
        EXPECT_EQ(TraceLines().last(), QStringLiteral("  StatusCode: 0"));
        QTest::qWait(50);
        EXPECT_EQ(service.Queries, queries);
        EXPECT_FALSE(form.CyclePending());
        EXPECT_TRUE(errorBoxes.isEmpty());
        before = ReadBytes(TodayLog());
    }
}

// A lock held past the bound loses the line, traced with the lock's error
// as before; the next cycle, with the lock gone, logs as usual.
TEST_F(Form2LogLockTest, ALockHeldPastTheBoundLosesTheLineAndTheNextCycleLogs) {
    TForm2& form = StartedWithALog();
    const QByteArray before = ReadBytes(TodayLog());
    {
        const LockHolder holder(TodayLog(), LOCK_EX, 30s);
        ASSERT_TRUE(holder.Holding());
        QElapsedTimer waited;
        waited.start();
        ClickAndMeetTheLock(form);
        WaitForCycleEnd(form);
        EXPECT_GE(waited.elapsed(), kLogLockWait.count());
        EXPECT_EQ(TraceLines().last(), LockError());
        EXPECT_EQ(ReadBytes(TodayLog()), before);
    }
    form.Button1->click();
    WaitForCycleEnd(form);
    EXPECT_EQ(ReadBytes(TodayLog()), before + LogLine(3));
    EXPECT_TRUE(errorBoxes.isEmpty());
}

// Ticks that fall due while the line waits for the lock are kept as one:
// that cycle runs once the line has landed, and no other.
TEST_F(Form2LogLockTest, TicksDuringTheWaitRunOneCycleAfterIt) {
    TForm2& form = StartedWithALog();
    const QByteArray before = ReadBytes(TodayLog());
    std::optional<LockHolder> holder;
    holder.emplace(TodayLog(), LOCK_EX, 30s);
    ASSERT_TRUE(holder->Holding());
    form.Timer1->SetInterval(50);
    ASSERT_TRUE(WaitFor([&] { return service.Queries == 2 && !form.ProbePending(); }));
    QTest::qWait(300);  // several ticks fall due
    EXPECT_EQ(service.Queries, 2);
    EXPECT_TRUE(form.CyclePending());

    // From here on no tick of its own could start a cycle in time.
    form.Timer1->SetInterval(60000);
    holder.reset();
    ASSERT_TRUE(WaitFor([&] { return service.Queries == 3; }));
    WaitForCycleEnd(form);
    QTest::qWait(100);
    EXPECT_EQ(service.Queries, 3);
    EXPECT_EQ(ReadBytes(TodayLog()), before + LogLine(3) + LogLine(3));
}

// "&Close", a signal and the end of the session while the line waits for
// the lock: the line gets one last try at once, so it is written before the
// picture and the notes when the lock is gone by then, and given up with
// the lock's error when it is not; never written after them, and the way
// out does not wait for the bound.
TEST_F(Form2LogLockTest, TheWayOutSettlesTheWaitingLineBeforeItWritesItsFiles) {
    enum class Way { Close, Signal, SessionEnd };
    for (const Way way : {Way::Close, Way::Signal, Way::SessionEnd}) {
        for (const bool letGo : {false, true}) {
            SCOPED_TRACE(way == Way::Close    ? "&Close"
                         : way == Way::Signal ? "SIGTERM"
                                              : "end of the session");
            SCOPED_TRACE(letGo ? "the lock let go just before" : "the lock still held");
            form.reset();
            QDir(LogFolder()).removeRecursively();
            QFile::remove(NotesPath());
            TForm2& window = StartedWithALog();
            const QByteArray before = ReadBytes(TodayLog());
            window.SetNotesText(QStringLiteral("nota"));
            std::optional<LockHolder> holder;
            holder.emplace(TodayLog(), LOCK_EX, 30s);
            ASSERT_TRUE(holder->Holding());
            ClickAndMeetTheLock(window);

            std::optional<SessionEndWatcher> watcher;
            if (way != Way::Close) watcher.emplace([&window] { window.SaveNotesAtEnd(); });
            bool pendingAtTheEnd = true;
            QByteArray logAtTheEnd;
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [&] {
                pendingAtTheEnd = window.CyclePending();
                logAtTheEnd = ReadBytes(TodayLog());
            });
            QElapsedTimer end;
            QTimer::singleShot(50, &window, [&] {
                if (letGo) holder.reset();
                end.start();
                if (way == Way::Close)
                    window.Close1->trigger();
                else if (way == Way::Signal)
                    std::raise(SIGTERM);
                else
                    QCoreApplication::quit();
            });
            EXPECT_EQ(RunUntilTheEnd(), 0);
            EXPECT_LT(end.elapsed(), kLogLockWait.count());

            EXPECT_FALSE(pendingAtTheEnd);
            EXPECT_EQ(ReadBytes(NotesPath()), "nota");
            if (letGo) {
                EXPECT_EQ(logAtTheEnd, before + LogLine(3));
                EXPECT_EQ(TraceLines().last(), QStringLiteral("  StatusCode: 0"));
            } else {
                EXPECT_EQ(logAtTheEnd, before);
                EXPECT_EQ(TraceLines().last(), LockError());
            }
            if (way == Way::Close && letGo) {
                // The line went in before the picture was written.
                const struct timespec logged = ModifiedAt(TodayLog()), pictured = ModifiedAt(Picture());
                EXPECT_TRUE(logged.tv_sec < pictured.tv_sec ||
                            (logged.tv_sec == pictured.tv_sec && logged.tv_nsec <= pictured.tv_nsec));
            }
            holder.reset();
            this->form.reset();
            EXPECT_EQ(ReadBytes(TodayLog()), logAtTheEnd);
            EXPECT_TRUE(errorBoxes.isEmpty());
        }
    }
}

}  // namespace
}  // namespace kestova::test
