// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window while the probe of a cycle waits for the management service:
// the stand-in holds its answer as a ping waits for its reply, and the window
// goes on serving its user, its timer and its error boxes; one cycle at a
// time, no tick lost, and the way out never waits for the probe nor logs it
// after the notes and the picture.

#include "core/log/day_log.h"
#include "core/probe/ping_text.h"
#include "platform/chart/line_series.h"
#include "platform/widgets/month_calendar.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "tests/support/cycle_end.h"
#include "tests/support/window_fixture.h"
#include "ui/session_end.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <functional>

namespace kestova::test {
namespace {

using namespace std::chrono_literals;

class Form2ProbePendingTest : public Form2Test {
protected:
    // Log lines of the fixture clock's day.
    int LinesLogged() const { return int(ReadBytes(TodayLog()).count("\r\n")); }
    QString Picture() const { return LogFolder() + QStringLiteral("/20131014.jpg"); }

    // A case of a table: a new window over an empty log folder, started,
    // and a service that answers at once until told otherwise.
    TForm2& StartedAfresh() {
        form.reset();
        service.AnswerAtOnce();
        QDir(LogFolder()).removeRecursively();
        QDir().mkpath(LogFolder());
        return Started();
    }
};

TEST_F(Form2ProbePendingTest, WhileTheProbeIsPendingTheWindowServesItsUserAndTheCycleNamesTheProbedHost) {
    TForm2& form = ShownAndActive();
    form.edtHost->setText(QStringLiteral("10.0.0.7"));
    service.HoldAnswers(5s);
    form.Button1->click();
    ASSERT_TRUE(form.ProbePending());

    // Meanwhile the user types another host, clicks "Ping Test" again and
    // hides the window, and time goes by.
    form.edtHost->setFocus();
    QTest::keyClick(form.edtHost, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.edtHost, QStringLiteral("10.0.0.8"));
    form.Button1->click();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    clock.AdvanceSeconds(7);
    QTest::qWait(50);
    EXPECT_TRUE(form.ProbePending());
    EXPECT_EQ(service.Queries, 1);
    EXPECT_EQ(TraceLines(), QStringList{"Memo1"});

    // The answer: the trace names the host that was probed, and the line
    // bears the time of the append.
    service.Release();
    WaitForCycleEnd(form);
    EXPECT_EQ(service.Query, BuildPingQuery(QStringLiteral("10.0.0.7")));
    EXPECT_EQ(TraceLines(), (QStringList{"Memo1", "Host: 10.0.0.7", "  RespTime: 3", "  StatusCode: 0"}));
    EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3));
    // The click meanwhile started no cycle, then or later.
    QTest::qWait(50);
    EXPECT_EQ(service.Queries, 1);

    // The next cycle probes the host the field holds now.
    service.AnswerAtOnce();
    form.Button1->click();
    WaitForCycleEnd(form);
    EXPECT_EQ(service.Query, BuildPingQuery(QStringLiteral("10.0.0.8")));
    EXPECT_EQ(TraceLines().mid(4), (QStringList{"Host: 10.0.0.8", "  RespTime: 3", "  StatusCode: 0"}));
}

TEST_F(Form2ProbePendingTest, TicksThatFallDueWhileTheProbeIsPendingRunOneCycleAsSoonAsItEnds) {
    TForm2& form = Started();
    service.HoldAnswers(5s);
    form.Timer1->SetInterval(50);
    ASSERT_TRUE(WaitFor([&] { return service.Queries == 1; }));
    QTest::qWait(300);  // several ticks fall due
    EXPECT_EQ(service.Queries, 1);

    // From here on no tick of its own could start a cycle in time.
    form.Timer1->SetInterval(60000);
    service.Release();
    ASSERT_TRUE(WaitFor([&] { return service.Queries == 2; }));
    EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3));
    // All those ticks ran that one cycle, and no other.
    service.Release();
    WaitForCycleEnd(form);
    QTest::qWait(100);
    EXPECT_EQ(service.Queries, 2);
    EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3) + LogLine(3));

    // A timer stopped meanwhile, as the exit sequence stops it, owes no cycle.
    form.Timer1->SetInterval(50);
    ASSERT_TRUE(WaitFor([&] { return service.Queries == 3; }));
    QTest::qWait(150);
    form.Timer1->SetEnabled(false);
    service.Release();
    WaitForCycleEnd(form);
    QTest::qWait(100);
    EXPECT_EQ(service.Queries, 3);
    EXPECT_EQ(LinesLogged(), 3);
}

TEST_F(Form2ProbePendingTest, ARestoreACalendarClickOrGrabarGraficoWhileTheProbeIsPendingLeaveItsCycleWhole) {
    const QString pastDay = LogFolder() + QStringLiteral("/20131003.log");
    const QByteArray pastLines =
        RenderLogLine(QDateTime(QDate(2013, 10, 3), QTime(9, 0)), 12, SeparatorsOf(QLocale::system()))
            .toLocal8Bit() +
        "\r\n";
    struct Case {
        const char* name;
        std::function<void(TForm2&)> act;
        std::function<void(TForm2&)> check;
    };
    const Case cases[] = {
        {"a restore", [](TForm2& form) { form.ActionRestaurar->trigger(); },
         [](TForm2& form) {
             EXPECT_TRUE(form.isVisible());
             EXPECT_EQ(form.ChartDay(), QDate(2013, 10, 14));
         }},
        {"a calendar click",
         [](TForm2& form) {
             form.MonthCalendar1->SetDate(QDate(2013, 10, 3));
             form.MonthCalendar1->OnClick();
         },
         [&](TForm2& form) {
             EXPECT_EQ(form.ChartDay(), QDate(2013, 10, 3));
             EXPECT_EQ(form.Series1->Count(), 1);
             EXPECT_EQ(ReadBytes(pastDay), pastLines);
         }},
        {"\"Grabar gráfico\"", [](TForm2& form) { form.Grabargrfico1->trigger(); },
         [&](TForm2&) { EXPECT_TRUE(ReadBytes(Picture()).startsWith("\xFF\xD8")); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TForm2& form = StartedAfresh();
        WriteBytes(pastDay, pastLines);
        service.HoldAnswers(5s);
        form.Button1->click();
        test.act(form);
        Settle();
        EXPECT_TRUE(form.ProbePending());
        service.Release();
        WaitForCycleEnd(form);
        EXPECT_EQ(TraceLines(),
                  (QStringList{"Memo1", "Host: 192.168.1.1", "  RespTime: 3", "  StatusCode: 0"}));
        EXPECT_EQ(ReadBytes(TodayLog()), LogLine(3));
        test.check(form);
        EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'|').toStdString();
    }
}

// The real error box runs its own loop; the probe's answer and the ticks
// after it are handled there, so the lines keep coming while it stays open.
TEST_F(Form2ProbePendingTest, AnErrorBoxOpenedWhileTheProbeIsPendingKeepsTheLinesComing) {
    SetErrorBoxPresenter({});
    const QByteArray badLine =
        RenderLogLine(clock.Now(), 3, SeparatorsOf(QLocale::system())).toLocal8Bit().replace(" 3", " x") +
        "\r\n";
    struct Case {
        const char* name;
        std::function<void()> prepare;  // once the window has started
        std::function<void(TForm2&)> open;
    };
    const Case cases[] = {
        {"a failed \"Grabar gráfico\"", [&] { QDir().mkpath(Picture()); },
         [](TForm2& form) { form.Grabargrfico1->trigger(); }},
        {"a failed load from a calendar click",
         [&] { WriteBytes(LogFolder() + QStringLiteral("/20131003.log"), badLine); },
         [](TForm2& form) {
             form.MonthCalendar1->SetDate(QDate(2013, 10, 3));
             form.MonthCalendar1->OnClick();
         }},
        {"a failed load of today's log at a restore", [&] { WriteBytes(TodayLog(), badLine); },
         [](TForm2& form) {
             form.ActionRestaurar->trigger();
             // The show takes the period from the field; a short one keeps the case short.
             form.Timer1->SetInterval(200);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TForm2& form = StartedAfresh();
        test.prepare();
        const int linesBefore = LinesLogged();

        // A probe held until the box is open; from then on every answer
        // takes a while, as a silent host's does.
        service.HoldAnswers(5s);
        form.Timer1->SetInterval(200);
        ASSERT_TRUE(WaitFor([&] { return form.ProbePending(); }));
        bool boxSeen = false;
        int linesWhenOpened = -1, linesWhileOpen = -1;
        QElapsedTimer open;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!boxSeen) {
                boxSeen = true;
                linesWhenOpened = LinesLogged();
                open.start();
                service.HoldAnswers(100ms);
                service.Release();
            }
            linesWhileOpen = LinesLogged() - linesWhenOpened;
            if (linesWhileOpen >= 3 || open.elapsed() > 4000) box->button(QMessageBox::Ok)->click();
        });
        closer.start(20);
        test.open(form);
        // The restore's load runs from the posted after-show message.
        ASSERT_TRUE(WaitFor([&] { return boxSeen && !QApplication::activeModalWidget(); }, 6000));
        closer.stop();

        EXPECT_EQ(linesWhenOpened, linesBefore);  // the held probe was still pending
        EXPECT_GE(linesWhileOpen, 3);
        EXPECT_TRUE(form.Timer1->IsArmed());
        service.AnswerAtOnce();
        WaitForCycleEnd(form);
    }
}

TEST_F(Form2ProbePendingTest, CloseWhileTheProbeIsPendingEndsAtOnceAndTheProbeIsNeverLoggedAfterIt) {
    QDir().mkpath(LogFolder());
    TForm2& form = Started();
    form.SetNotesText(QStringLiteral("nota"));
    service.HoldAnswers(1000ms);  // a silent host: the echo's time-out
    bool pendingAtTheEnd = false;
    QByteArray logAtTheEnd = "?";
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &form, [&] {
        pendingAtTheEnd = form.ProbePending();
        logAtTheEnd = ReadBytes(TodayLog());
    });
    QTimer::singleShot(0, &form, [&] { form.Button1->click(); });
    QTimer::singleShot(100, &form, [&] {
        clock.AdvanceSeconds(1);
        form.Close1->trigger();
    });
    EXPECT_EQ(RunUntilTheEnd(), 0);

    // The exit sequence ran while the probe was pending.
    EXPECT_TRUE(pendingAtTheEnd);
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_EQ(ReadBytes(NotesPath()), "nota");
    EXPECT_TRUE(ReadBytes(Picture()).startsWith("\xFF\xD8"));
    EXPECT_EQ(logAtTheEnd, "<missing>");
    // The window goes once the probe is over, within its time-out.
    QElapsedTimer end;
    end.start();
    this->form.reset();
    EXPECT_LT(end.elapsed(), 3000);
    EXPECT_EQ(ReadBytes(TodayLog()), "<missing>");
    EXPECT_EQ(service.Alive, 0);
}

// A signal and the end of the session save the notes and end the loop at
// once; the pending probe is not logged after them.
TEST_F(Form2ProbePendingTest, ASignalOrTheSessionsEndWhileTheProbeIsPendingEndsAtOnce) {
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "end of the session");
        QFile::remove(NotesPath());
        TForm2& form = StartedAfresh();
        form.SetNotesText(QStringLiteral("nota"));
        service.HoldAnswers(1000ms);
        SessionEndWatcher watcher([&form] { form.SaveNotes(); });
        bool pendingAtTheEnd = false;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &form,
                         [&] { pendingAtTheEnd = form.ProbePending(); });
        QTimer::singleShot(0, &form, [&] { form.Button1->click(); });
        QTimer::singleShot(100, &form, [&] {
            clock.AdvanceSeconds(1);
            if (bySignal)
                std::raise(SIGTERM);
            else
                QCoreApplication::quit();
        });
        EXPECT_EQ(RunUntilTheEnd(), 0);

        EXPECT_TRUE(pendingAtTheEnd);
        EXPECT_EQ(ReadBytes(NotesPath()), "nota");
        QElapsedTimer end;
        end.start();
        this->form.reset();
        EXPECT_LT(end.elapsed(), 3000);
        EXPECT_EQ(ReadBytes(TodayLog()), "<missing>");
    }
}

}  // namespace
}  // namespace kestova::test
