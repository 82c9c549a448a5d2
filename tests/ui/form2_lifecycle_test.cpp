// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-up, hiding to the tray, restoring, and the exit sequence.

#include "core/log/day_log.h"
#include "platform/chart/chart.h"
#include "platform/widgets/month_calendar.h"
#include "platform/widgets/timer.h"
#include "tests/support/window_fixture.h"
#include "ui/page_control.h"
#include "ui/tray_icon.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace kestova::test {
namespace {

class Form2LifecycleTest : public Form2Test {
protected:
    // A day's log with one line per value, as the probe cycle writes them.
    void WriteDayLog(const QDate& day, std::initializer_list<int> values) {
        QDir().mkpath(LogFolder());
        QByteArray bytes;
        QTime time(9, 0, 0);
        for (int value : values) {
            bytes +=
                RenderLogLine(QDateTime(day, time), value, SeparatorsOf(QLocale::system())).toLocal8Bit() +
                "\r\n";
            time = time.addSecs(60);
        }
        WriteBytes(LogFolder() + QLatin1Char('/') + DayStamp(day) + QStringLiteral(".log"), bytes);
    }
    QDate Today() const { return clock.Now().date(); }
};

TEST_F(Form2LifecycleTest, ANormalStartEndsInTheTrayWithTodayLoaded) {
    WriteDayLog(Today(), {12, 30, -1});
    TForm2& form = Form();
    EXPECT_TRUE(form.Ini());
    EXPECT_EQ(form.DirName(), LogFolder());
    EXPECT_EQ(form.FName(), LogFolder() + QStringLiteral("/20131014.log"));
    EXPECT_FALSE(form.TrayIcon1->Visible());
    EXPECT_EQ(form.Timer1->Interval(), 1000u);  // until the first showing
    EXPECT_TRUE(form.Timer1->Enabled());

    form.show();
    EXPECT_EQ(form.Timer1->Interval(), 60000u);
    Settle();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.TrayIcon1->Visible());
    EXPECT_FALSE(form.Ini());
    EXPECT_EQ(form.PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(form.Series1->Count(), 3);
    EXPECT_EQ(form.ChartDay(), Today());
    EXPECT_TRUE(form.Timer1->IsArmed());
    EXPECT_GT(form.Timer1->RemainingTime(), 59000);
    EXPECT_EQ(service.Queries, 0);  // no probe at start-up
    EXPECT_EQ(form.MonthCalendar1->Date(), QDate(2013, 10, 9));
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(Form2LifecycleTest, OnlyTheFirstShowingHidesByItself) {
    TForm2& form = Started();
    for (int round = 0; round < 5; ++round) {
        form.ActionRestaurar->trigger();
        Settle();
        EXPECT_TRUE(form.isVisible()) << round;
        EXPECT_FALSE(form.TrayIcon1->Visible()) << round;
        form.ActionClose->trigger();
        EXPECT_FALSE(form.isVisible()) << round;
        EXPECT_TRUE(form.TrayIcon1->Visible()) << round;
    }
    // The tray's double click restores as well.
    form.TrayIcon1->OnDblClick();
    Settle();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.TrayIcon1->Visible());
}

TEST_F(Form2LifecycleTest, ARestoreBringsTodayBackWhileTheCalendarKeepsThePick) {
    WriteDayLog(Today(), {12, 30});
    WriteDayLog(QDate(2013, 10, 10), {5, 6, 7, 8});
    TForm2& form = ShownAndActive();
    form.MonthCalendar1->SetDate(QDate(2013, 10, 10));
    form.MonthCalendar1->OnClick();
    EXPECT_EQ(form.Series1->Count(), 4);
    form.ActionClose->trigger();

    // After midnight the restore loads the new day, of which nothing is logged.
    clock.AdvanceDays(1);
    form.ActionRestaurar->trigger();
    Settle();
    EXPECT_EQ(form.Series1->Count(), 0);
    EXPECT_EQ(form.ChartDay(), QDate(2013, 10, 15));
    clock.AdvanceDays(-1);
    form.ActionClose->trigger();
    form.ActionRestaurar->trigger();
    Settle();
    EXPECT_EQ(form.Series1->Count(), 2);
    EXPECT_EQ(form.MonthCalendar1->Date(), QDate(2013, 10, 10));
}

TEST_F(Form2LifecycleTest, EveryCloseRequestAndEscOnlyHide) {
    TForm2& form = ShownAndActive();
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.TrayIcon1->Visible());

    // Esc typed in the notes field hides; the text stays, unsaved.
    form.ActionRestaurar->trigger();
    Settle();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.PageControl1->SetActivePageIndex(2);
    form.mmTODO->setFocus();
    QTest::keyClicks(form.mmTODO, QStringLiteral("hola"));
    QTest::keyClick(form.mmTODO, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.TrayIcon1->Visible());
    EXPECT_EQ(form.NotesText(), "hola\r\n");
    EXPECT_FALSE(QFile::exists(NotesPath()));

    // And from a text field of the configuration page.
    form.ActionRestaurar->trigger();
    Settle();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.PageControl1->SetActivePageIndex(1);
    form.edtHost->setFocus();
    QTest::keyClick(form.edtHost, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(Form2LifecycleTest, AWindowMinimisedIntoTheTrayComesBackMinimised) {
    TForm2& form = ShownAndActive();
    form.showMinimized();
    Settle();
    form.ActionClose->trigger();
    form.ActionRestaurar->trigger();
    Settle();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(form.TrayIcon1->Visible());
}

// What the environment held as the window changed: Qt's Wayland platform
// takes the activation token from there when it shows or activates it.
class TokenSeen : public QObject {
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange)
            seen << QString::fromUtf8(qgetenv("XDG_ACTIVATION_TOKEN"));
        return false;
    }
    QStringList seen;
};

TEST_F(Form2LifecycleTest, AnotherStartsActivationTokenIsThereWhileTheWindowComesBack) {
    qunsetenv("XDG_ACTIVATION_TOKEN");
    TForm2& form = Started();
    TokenSeen token;
    form.installEventFilter(&token);
    // From the tray.
    form.RestoreForAnotherStart(QStringLiteral("token-1"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.TrayIcon1->Visible());
    EXPECT_EQ(token.seen, QStringList{QStringLiteral("token-1")});
    // A token is good once: none is left for a later activation.
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));

    // Minimised on screen (where no tray is there): it comes up with it.
    SetTrayAvailable(false);
    form.showMinimized();
    Settle();
    token.seen.clear();
    form.RestoreForAnotherStart(QStringLiteral("token-2"));
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
    ASSERT_FALSE(token.seen.isEmpty());
    EXPECT_EQ(token.seen.last(), QStringLiteral("token-2"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));

    // Without a token nothing is put there.
    token.seen.clear();
    form.showMinimized();
    Settle();
    form.RestoreForAnotherStart(QString());
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    form.removeEventFilter(&token);
}

TEST_F(Form2LifecycleTest, AFailingExportStopsTheExitWithTheTimerStoppedUntilTheNextShowing) {
    WriteBytes(NotesPath(), "antes\r\n");
    // A file where the log folder belongs: the picture cannot be written.
    WriteBytes(LogFolder(), "");
    TForm2& form = Started();
    form.SetNotesText(QStringLiteral("después"));
    bool quitRequested = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quitRequested = true; });

    form.Close1->trigger();
    Settle();
    ASSERT_EQ(errorBoxes.size(), 1);
    EXPECT_TRUE(
        errorBoxes[0].startsWith(QStringLiteral("Cannot create file \"%1/20131014.jpg\". ").arg(LogFolder())))
        << errorBoxes[0].toStdString();
    EXPECT_EQ(ReadBytes(NotesPath()), "antes\r\n");
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.TrayIcon1->Visible());
    EXPECT_FALSE(QFileInfo(LogFolder()).isDir());

    // "&Close" again runs the whole sequence again.
    form.Close1->trigger();
    EXPECT_EQ(errorBoxes.size(), 2);

    form.ActionRestaurar->trigger();
    Settle();
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_TRUE(form.Timer1->IsArmed());
    EXPECT_FALSE(quitRequested);
}

TEST_F(Form2LifecycleTest, ASuccessfulCloseWritesPictureAndNotesAndQuits) {
    QDir().mkpath(LogFolder());
    TForm2& form = Started();
    // The quit runs from the application's loop; the guard ends a loop that
    // would otherwise not end.
    QTimer::singleShot(0, &form, [&] { form.Close1->trigger(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_EQ(ReadBytes(NotesPath()), "\r\n");
    EXPECT_TRUE(ReadBytes(LogFolder() + QStringLiteral("/20131014.jpg")).startsWith("\xFF\xD8"));
    EXPECT_FALSE(form.Timer1->Enabled());
}

// "&Close" in the program's first minute, before any probe made the log
// folder: the export makes it and the program ends.
TEST_F(Form2LifecycleTest, ACloseBeforeTheFirstProbeMakesTheLogFolderAndQuits) {
    TForm2& form = Started();
    form.SetNotesText(QStringLiteral("primera"));
    QTimer::singleShot(0, &form, [&] { form.Close1->trigger(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'|').toStdString();
    EXPECT_TRUE(ReadBytes(LogFolder() + QStringLiteral("/20131014.jpg")).startsWith("\xFF\xD8"));
    EXPECT_EQ(ReadBytes(NotesPath()), "primera");
}

TEST_F(Form2LifecycleTest, ACloseRequestIsRefusedAndHides) {
    TForm2& form = ShownAndActive();
    QCloseEvent request;
    QCoreApplication::sendEvent(&form, &request);
    EXPECT_FALSE(request.isAccepted());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.TrayIcon1->Visible());
    bool canClose = true;
    form.FormCloseQuery(&form, canClose);
    EXPECT_FALSE(canClose);
}

// Without a tray nothing hides to it: the window stays at start-up, Esc
// minimises it, a second start brings it up, and the close box is the way
// out, through the whole exit sequence.
TEST_F(Form2LifecycleTest, WithoutATrayTheWindowStaysAndTheCloseBoxEndsTheProgram) {
    WriteDayLog(Today(), {12, 30});
    WriteBytes(NotesPath(), "antes\r\n");
    trayAvailable = false;
    TForm2& form = Started();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.TrayIcon1->Visible());
    EXPECT_FALSE(form.Ini());
    EXPECT_EQ(form.Series1->Count(), 2);
    EXPECT_TRUE(form.Timer1->IsArmed());

    form.ActionClose->trigger();
    Settle();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(form.TrayIcon1->Visible());
    // What a second start of the program does.
    form.ActionRestaurar->trigger();
    Settle();
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);

    // A close request whose picture cannot be written leaves the window up.
    QFile::rename(LogFolder(), Base() + QStringLiteral("/LOG.aside"));
    WriteBytes(LogFolder(), "");
    form.SetNotesText(QStringLiteral("después"));
    EXPECT_FALSE(form.close());
    Settle();
    ASSERT_EQ(errorBoxes.size(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_EQ(ReadBytes(NotesPath()), "antes\r\n");

    QFile::remove(LogFolder());
    QFile::rename(Base() + QStringLiteral("/LOG.aside"), LogFolder());
    QTimer::singleShot(0, &form, [&] { form.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(errorBoxes.size(), 1);
    EXPECT_EQ(ReadBytes(NotesPath()), "después");
    EXPECT_TRUE(ReadBytes(LogFolder() + QStringLiteral("/20131014.jpg")).startsWith("\xFF\xD8"));
}

// A tray that comes later is used from the next hiding on; one that goes
// while the window is in it gives the window back, unless it is only a
// tray host restarting.
TEST_F(Form2LifecycleTest, ATrayThatComesOrGoesIsFollowed) {
    trayAvailable = false;
    TForm2& form = Started();
    ASSERT_TRUE(form.isVisible());
    SetTrayAvailable(true);
    Settle();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.TrayIcon1->Visible());
    form.ActionClose->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.TrayIcon1->Visible());

    // A restart of the tray host: gone for a moment, then back.
    SetTrayAvailable(false);
    SetTrayAvailable(true);
    EXPECT_FALSE(WaitFor([&] { return form.isVisible(); }, 3 * kRestartGraceMs));
    EXPECT_TRUE(form.TrayIcon1->Visible());

    SetTrayAvailable(false);
    EXPECT_TRUE(WaitFor([&] { return form.isVisible(); }, 10 * kRestartGraceMs));
    EXPECT_FALSE(form.TrayIcon1->Visible());
    EXPECT_EQ(form.ChartDay(), Today());
    EXPECT_TRUE(errorBoxes.isEmpty());
}

}  // namespace
}  // namespace kestova::test
