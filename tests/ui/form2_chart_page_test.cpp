// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The day chart page: the loads it asks for and the picture export.

#include "core/log/day_log.h"
#include "platform/chart/chart.h"
#include "platform/widgets/month_calendar.h"
#include "tests/support/window_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QAction>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

namespace kestova::test {
namespace {

// Lays out day logs in the fixture's temporary folder, loads them through the window's calendar
// and buttons, and checks the chart's point count, the day it shows and the JPEG files the export
// leaves beside the logs. Logs are written before the window is first asked for, because the
// fixture builds it on first use. "Today" is the fake clock's 14 October 2013, so the export's
// file name is known in advance. The failure cases put a plain file or a locked picture in the way
// and check that it survives.
class Form2ChartPageTest : public Form2Test {
protected:
    // Line i is stamped 10:0i with the value 10 + i, so 5 lines run from 10:00 to 10:04 with 10 to
    // 14. Keep lines at 60 or below, as QTime(10, 60, 0) is not a valid time. A second call for
    // the same day replaces its log.
    void WriteDayLog(const QDate& day, int lines) {
        // WriteBytes opens the file but makes no folders, so the folder has to be there first.
        QDir().mkpath(LogFolder());
        QByteArray bytes;
        for (int i = 0; i < lines; ++i)
            bytes += RenderLogLine(QDateTime(day, QTime(10, i, 0)), 10 + i, SeparatorsOf(QLocale::system()))
                         .toLocal8Bit() +
                     "\r\n";
        WriteBytes(LogFolder() + QLatin1Char('/') + DayStamp(day) + QStringLiteral(".log"), bytes);
    }
    QString Picture(const char* stamp) const { return LogFolder() + QLatin1Char('/') + stamp + ".jpg"; }
};

TEST_F(Form2ChartPageTest, TheCalendarLoadsThePickedDayAndUpdateGraphToday) {
    // The two logs differ in length, so the point count alone tells which day was loaded.
    WriteDayLog(QDate(2013, 10, 14), 2);
    WriteDayLog(QDate(2013, 10, 3), 5);
    TForm2& form = ShownAndActive();
    form.MonthCalendar1->SetDate(QDate(2013, 10, 3));
    // Called by hand in place of the user's click.
    form.MonthCalendar1->OnClick();
    EXPECT_EQ(form.Series1->Count(), 5);
    EXPECT_EQ(form.ChartDay(), QDate(2013, 10, 3));
    // This button is hidden, so click() runs its handler without a mouse event.
    form.btnUpdateGraph->click();
    EXPECT_EQ(form.Series1->Count(), 2);
    EXPECT_EQ(form.ChartDay(), QDate(2013, 10, 14));
}

// A click on a month arrow moves the selection with the month and loads the
// day then selected, so the chart and the calendar agree.
TEST_F(Form2ChartPageTest, TheMonthArrowsLoadTheDayTheyPageTo) {
    // The calendar starts on 9 October 2013, so one month on is 9 November and one month back from
    // October is 9 September.
    WriteDayLog(QDate(2013, 11, 9), 4);
    WriteDayLog(QDate(2013, 9, 9), 6);
    TForm2& form = ShownAndActive();
    auto* next = form.MonthCalendar1->findChild<QToolButton*>("qt_calendar_nextmonth");
    auto* previous = form.MonthCalendar1->findChild<QToolButton*>("qt_calendar_prevmonth");
    // These are object names Qt gives its own calendar's arrows; should they change, the test
    // stops here instead of clicking on null.
    ASSERT_TRUE(next && previous);
    QTest::mouseClick(next, Qt::LeftButton);
    Settle();
    EXPECT_EQ(form.MonthCalendar1->Date(), QDate(2013, 11, 9));
    EXPECT_EQ(form.ChartDay(), QDate(2013, 11, 9));
    EXPECT_EQ(form.Series1->Count(), 4);
    // From November, two clicks pass through 9 October, which has no log here; the empty error
    // list at the end covers that day too.
    QTest::mouseClick(previous, Qt::LeftButton);
    QTest::mouseClick(previous, Qt::LeftButton);
    Settle();
    EXPECT_EQ(form.ChartDay(), QDate(2013, 9, 9));
    EXPECT_EQ(form.Series1->Count(), 6);
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(Form2ChartPageTest, TheExportIsNamedAfterTheDayTheChartShows) {
    WriteDayLog(QDate(2013, 10, 14), 3);
    WriteDayLog(QDate(2013, 10, 3), 5);
    TForm2& form = ShownAndActive();
    QTest::mouseClick(form.btnGrabarImagen, Qt::LeftButton);
    const QByteArray today = ReadBytes(Picture("20131014"));
    // FF D8 opens every JPEG file. A picture that was not written reads as "<missing>" and fails
    // here.
    ASSERT_TRUE(today.startsWith("\xFF\xD8")) << today.left(20).toStdString();

    // A past day's picture leaves today's alone.
    form.MonthCalendar1->SetDate(QDate(2013, 10, 3));
    form.MonthCalendar1->OnClick();
    QTest::mouseClick(form.btnGrabarImagen, Qt::LeftButton);
    EXPECT_TRUE(ReadBytes(Picture("20131003")).startsWith("\xFF\xD8"));
    EXPECT_EQ(ReadBytes(Picture("20131014")), today);
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(Form2ChartPageTest, TheTrayExportWhileHiddenWritesWhatTheButtonWrites) {
    WriteDayLog(QDate(2013, 10, 14), 30);
    TForm2& form = ShownAndActive();
    form.btnGrabarImagen->click();
    const QByteArray fromButton = ReadBytes(Picture("20131014"));
    form.ActionClose->trigger();
    // Another page active and the window hidden: the chart still renders.
    QFile::remove(Picture("20131014"));
    // The button's picture was deleted just before, so matching bytes can only come from this
    // export.
    form.Grabargrfico1->trigger();
    EXPECT_EQ(ReadBytes(Picture("20131014")), fromButton);
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(Form2ChartPageTest, ThePictureFollowsTheChartsWidthAndKeepsItsHeight) {
    QDir().mkpath(LogFolder());
    TForm2& form = ShownAndActive();
    form.ActionGrabarGrafico->trigger();
    // An unreadable or absent file gives a null QImage of size 0 x 0, so this also proves the
    // picture was written.
    EXPECT_EQ(QImage(Picture("20131014")).size(), QSize(710, 236));
    // The chart is 710 px wide at the design size and takes up the whole extra 100, hence 810
    // below.
    form.resize(form.width() + 100, form.height());
    Settle();
    form.ActionGrabarGrafico->trigger();  // replaces the picture without asking
    EXPECT_EQ(QImage(Picture("20131014")).size(), QSize(810, 236));
    EXPECT_TRUE(errorBoxes.isEmpty());
}

// Before the first probe there is no log folder: the export makes it, as
// an append does.
TEST_F(Form2ChartPageTest, WithoutALogFolderTheExportMakesIt) {
    TForm2& form = ShownAndActive();
    form.ActionGrabarGrafico->trigger();
    EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo(LogFolder()).isDir());
    EXPECT_TRUE(ReadBytes(Picture("20131014")).startsWith("\xFF\xD8"));
}

// A folder that cannot be made (a file has its name) fails as the picture.
TEST_F(Form2ChartPageTest, WhenTheLogFolderCannotBeMadeTheExportFails) {
    WriteBytes(LogFolder(), "a file, not a folder");
    TForm2& form = ShownAndActive();
    form.ActionGrabarGrafico->trigger();
    ASSERT_EQ(errorBoxes.size(), 1);
    // The text names the picture's path, not the folder's, and ends with the system's reason: a
    // path component is a plain file.
    EXPECT_EQ(errorBoxes[0],
              QStringLiteral("Cannot create file \"%1\". Not a directory.").arg(Picture("20131014")));
    EXPECT_EQ(ReadBytes(LogFolder()), "a file, not a folder");
}

TEST_F(Form2ChartPageTest, APictureHeldByAnotherProgramStaysAsItWas) {
    QDir().mkpath(LogFolder());
    WriteBytes(Picture("20131014"), "old picture");
    TForm2& form = ShownAndActive();
    // A flock lock belongs to the open file description, so this second opening in the same
    // process conflicts as another program's would.
    const int holder = ::open(Picture("20131014").toLocal8Bit().constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The lock is released only after this returns, so an export that waited for it would hang the
    // test.
    form.ActionGrabarGrafico->trigger();
    ::close(holder);
    ASSERT_EQ(errorBoxes.size(), 1);
    EXPECT_TRUE(errorBoxes[0].startsWith("Cannot create file")) << errorBoxes[0].toStdString();
    EXPECT_EQ(ReadBytes(Picture("20131014")), "old picture");
}

}  // namespace
}  // namespace kestova::test
