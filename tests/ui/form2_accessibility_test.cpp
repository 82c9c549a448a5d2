// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as assistive technologies and the keyboard reach it: names and
// roles, the calendar's day chosen by keys, the chart's description, Enter
// on a button, the page shown taking the focus, and Ctrl+Q.

#include "core/log/day_log.h"
#include "platform/chart/chart.h"
#include "platform/style/style_manager.h"
#include "platform/widgets/month_calendar.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "tests/support/window_fixture.h"
#include "ui/notes_field.h"
#include "ui/page_control.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace kestova::test {
namespace {

class Form2AccessibilityTest : public Form2Test {
protected:
    void WriteDayLog(const QDate& day, const std::vector<int>& values) {
        QDir().mkpath(LogFolder());
        QByteArray bytes;
        int minute = 0;
        for (int value : values)
            bytes +=
                RenderLogLine(QDateTime(day, QTime(10, minute++, 0)), value, SeparatorsOf(QLocale::system()))
                    .toLocal8Bit() +
                "\r\n";
        WriteBytes(LogFile(day), bytes);
    }
    static QString Name(QObject* object) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face ? face->text(QAccessible::Name) : QStringLiteral("<none>");
    }
    static QAccessible::Role Role(QObject* object) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face ? face->role() : QAccessible::NoRole;
    }
};

TEST_F(Form2AccessibilityTest, EveryControlHasANameAndTheRightRole) {
    TForm2& form = ShownAndActive();
    EXPECT_EQ(Role(&form), QAccessible::Window);  // a frame, not a filler
    EXPECT_EQ(Role(form.Chart1), QAccessible::Chart);
    EXPECT_EQ(Name(form.Chart1), QStringLiteral("Tiempo de PING a lo largo del día"));
    // The fields take their labels' captions, which stay as they are.
    EXPECT_EQ(Name(form.edtHost).trimmed(), QStringLiteral("Host:"));
    EXPECT_EQ(Name(form.edtIntervalo), QStringLiteral("Intervalo (sg):"));
    EXPECT_EQ(Name(form.edtReintentos), QStringLiteral("Reintentos:"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Host: "));
    EXPECT_EQ(Name(form.mmTODO), QStringLiteral("Notas"));
    EXPECT_EQ(Name(form.MonthCalendar1->DayGrid()), QStringLiteral("Seleccionar día a visualizar"));
    EXPECT_EQ(Name(form.MonthCalendar1->findChild<QToolButton*>("qt_calendar_prevmonth")),
              QStringLiteral("Mes anterior"));
    EXPECT_EQ(Name(form.MonthCalendar1->findChild<QToolButton*>("qt_calendar_nextmonth")),
              QStringLiteral("Mes siguiente"));
    EXPECT_EQ(Name(form.TabSheet3), QStringLiteral("Todo"));
    for (QPushButton* button : {form.Button4, form.Button5, form.btnGrabarImagen, form.Button3, form.Button2})
        EXPECT_FALSE(Name(button).isEmpty()) << button->objectName().toStdString();
}

TEST_F(Form2AccessibilityTest, SpinFieldsExposeValueAndRange) {
    TForm2& form = ShownAndActive();
    struct Case {
        TSpinEdit* field;
        int value, minimum, maximum;
    };
    for (const Case& c : {Case{form.edtIntervalo, 60, 1, 3600}, Case{form.edtReintentos, 3, 1, 25}}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(c.field);
        ASSERT_TRUE(face && face->valueInterface()) << c.field->objectName().toStdString();
        EXPECT_EQ(face->valueInterface()->currentValue().toInt(), c.value);
        EXPECT_EQ(face->valueInterface()->minimumValue().toInt(), c.minimum);
        EXPECT_EQ(face->valueInterface()->maximumValue().toInt(), c.maximum);
    }
    // A typed text is the value as read, unclamped, as the field reads it.
    form.edtIntervalo->SetText(QStringLiteral("5000"));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(form.edtIntervalo)->valueInterface()->currentValue().toInt(),
        5000);
}

// Enter or Space on the day grid loads the day selected, as a click does;
// the arrows only move the selection (each load would put the next probe
// off by a whole period again).
TEST_F(Form2AccessibilityTest, EnterOrSpaceOnTheCalendarLoadsTheSelectedDayAndTheChartSaysSo) {
    WriteDayLog(QDate(2013, 10, 10), {12, 30, -1, 14, 18});
    TForm2& form = ShownAndActive();
    QWidget* grid = form.MonthCalendar1->DayGrid();
    EXPECT_EQ(QApplication::focusWidget(), grid);  // where the window starts
    const QString today = form.Chart1->accessibleDescription();
    EXPECT_EQ(today, QStringLiteral("14 de octubre de 2013: sin sondeos."));

    QTest::keyClick(grid, Qt::Key_Right);
    Settle();
    EXPECT_EQ(form.MonthCalendar1->Date(), QDate(2013, 10, 10));
    EXPECT_EQ(form.ChartDay(), QDate(2013, 10, 14)) << "an arrow loads nothing";

    QTest::keyClick(grid, Qt::Key_Return);
    Settle();
    EXPECT_EQ(form.ChartDay(), QDate(2013, 10, 10));
    EXPECT_EQ(form.Series1->Count(), 5);
    const QString decimal = SeparatorsOf(QLocale::system()).Decimal;
    EXPECT_EQ(form.Chart1->accessibleDescription().toStdString(),
              ("10 de octubre de 2013: 5 sondeos, 1 fallido; tiempo de respuesta mínimo 12 ms, medio 18" +
               decimal + "5 ms, máximo 30 ms.")
                  .toStdString());

    form.btnUpdateGraph->click();
    EXPECT_EQ(form.Chart1->accessibleDescription(), today);
    QTest::keyClick(grid, Qt::Key_Space);
    Settle();
    EXPECT_EQ(form.ChartDay(), QDate(2013, 10, 10));
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(Form2AccessibilityTest, EnterPressesAButtonAndThePageShownTakesTheFocus) {
    TForm2& form = ShownAndActive();
    form.Button4->setFocus();
    QTest::keyClick(form.Button4, Qt::Key_Return);
    EXPECT_EQ(form.PageControl1->ActivePageIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), form.edtHost);

    // Enter in a field presses nothing.
    QTest::keyClick(form.edtHost, Qt::Key_Return);
    EXPECT_EQ(form.PageControl1->ActivePageIndex(), 1);

    form.Button3->setFocus();
    QTest::keyClick(form.Button3, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form.PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form.MonthCalendar1->DayGrid());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(form.PageControl1->ActivePageIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), form.mmTODO);
    QTest::keyClick(form.mmTODO, Qt::Key_Return);
    EXPECT_EQ(form.PageControl1->ActivePageIndex(), 2) << "Enter in the notes is a line break";
}

// Shift+Tab from the calendar reaches the chart, which takes no typed
// characters either: a letter there is an accelerator, as on a button.
TEST_F(Form2AccessibilityTest, TheChartTakesTheFocusAndLeavesLettersToTheAccelerators) {
    TForm2& form = ShownAndActive();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), form.Chart1);
    QTest::keyClick(form.Chart1, Qt::Key_C);
    EXPECT_EQ(form.PageControl1->ActivePageIndex(), 1);
}

// Asked for high contrast, the window leaves the header's white and gray
// (and the highlight-text line on it, white on white) to the desktop's
// palette; otherwise they stay.
TEST_F(Form2AccessibilityTest, HighContrastLeavesTheHeaderToTheDesktopsPalette) {
    struct Restore {
        ~Restore() {
            qputenv("KESTOVA_HIGH_CONTRAST", "0");
            TStyleManager::TrySetStyle(QStringLiteral("Cobalt XEMedia"), false);
            qunsetenv("KESTOVA_HIGH_CONTRAST");
            qApp->setStyleSheet(QString());
            QApplication::setStyle(QStringLiteral("Fusion"));
            QApplication::setPalette(QApplication::style()->standardPalette());
        }
    } restore;
    qputenv("KESTOVA_HIGH_CONTRAST", "1");
    ASSERT_TRUE(TStyleManager::TrySetStyle(QStringLiteral("Cobalt XEMedia"), false));
    QPalette desktop = QApplication::palette();
    desktop.setColor(QPalette::Window, Qt::black);
    desktop.setColor(QPalette::WindowText, Qt::white);
    desktop.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(desktop);
    TForm2& form = Form();
    EXPECT_EQ(form.Panel1->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form.Panel1->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(form.LinkLabel1->palette().color(QPalette::WindowText), QColor(Qt::white));
}

// Ctrl+Q is the tray menu's "&Close": the same sequence, its failure too.
TEST_F(Form2AccessibilityTest, CtrlQRunsTheCloseOfTheTrayMenu) {
    WriteBytes(NotesPath(), "antes\r\n");
    WriteBytes(LogFolder(), "");  // a file where the log folder belongs
    TForm2& form = ShownAndActive();
    form.SetNotesText(QStringLiteral("después"));
    QTest::keyClick(form.MonthCalendar1->DayGrid(), Qt::Key_Q, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(errorBoxes.size(), 1);
    EXPECT_TRUE(
        errorBoxes[0].startsWith(QStringLiteral("Cannot create file \"%1/20131014.jpg\".").arg(LogFolder())));
    EXPECT_EQ(ReadBytes(NotesPath()), "antes\r\n");
    EXPECT_FALSE(form.Timer1->Enabled());

    QFile::remove(LogFolder());
    QDir().mkpath(LogFolder());
    form.ActionRestaurar->trigger();
    Settle();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTimer::singleShot(0, &form, [&] { QTest::keyClick(form.mmTODO, Qt::Key_Q, Qt::ControlModifier); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(ReadBytes(NotesPath()), "después");
    EXPECT_TRUE(ReadBytes(LogFolder() + QStringLiteral("/20131014.jpg")).startsWith("\xFF\xD8"));
}

}  // namespace
}  // namespace kestova::test
