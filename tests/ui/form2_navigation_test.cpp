// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Moving between the pages with the buttons and from the keyboard.

#include "platform/widgets/month_calendar.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "tests/support/window_fixture.h"
#include "ui/page_control.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

namespace kestova::test {
namespace {

class Form2NavigationTest : public Form2Test {
protected:
    int Page() const { return form->PageControl1->ActivePageIndex(); }
    // Alt accelerators click through animateClick, which lands a moment later.
    bool PageBecomes(int index) {
        return WaitFor([&] { return Page() == index; }, 1000);
    }
};

TEST_F(Form2NavigationTest, TheWindowFirstShowsTheDayChartPage) {
    TForm2& form = Form();
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(form.PageControl1->ActivePage(), form.TabSheet1);
}

TEST_F(Form2NavigationTest, ConfigurationAndBothBackButtons) {
    TForm2& form = ShownAndActive();
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    EXPECT_EQ(Page(), 1);
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    EXPECT_EQ(Page(), 0);
    form.PageControl1->SetActivePageIndex(2);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(Page(), 0);
}

TEST_F(Form2NavigationTest, RefrescarGraficoDoesNothing) {
    TForm2& form = ShownAndActive();
    // A chart load would restart the probe countdown; none happens.
    QTest::qWait(300);
    QTest::mouseClick(form.Button5, Qt::LeftButton);
    QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier);
    QTest::qWait(200);
    EXPECT_EQ(Page(), 0);
    EXPECT_LT(form.Timer1->RemainingTime(), 59600);
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(Form2NavigationTest, CtrlTabWrapsForwardAndCtrlShiftTabBackward) {
    TForm2& form = ShownAndActive();
    // From a button, a text field and the notes field alike.
    form.Button4->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Page(), 1);
    form.edtHost->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Page(), 2);
    form.mmTODO->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(form.NotesText(), "\r\n");

    // Shift+Tab arrives as Backtab from a keyboard; both spellings walk back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Page(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Page(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Page(), 0);
}

TEST_F(Form2NavigationTest, AltTShowsTheNotesPageFromEveryPage) {
    TForm2& form = ShownAndActive();
    for (int start : {0, 1, 2}) {
        form.PageControl1->SetActivePageIndex(start);
        QTest::keyClick(&form, Qt::Key_T, Qt::AltModifier);
        EXPECT_TRUE(PageBecomes(2)) << "from page " << start;
    }
}

TEST_F(Form2NavigationTest, AltAcceleratorsActOnlyForThePageShown) {
    TForm2& form = ShownAndActive();
    // Alt+V has no button on the day chart page; Alt+C none elsewhere.
    QTest::keyClick(&form, Qt::Key_V, Qt::AltModifier);
    Settle();
    EXPECT_EQ(Page(), 0);

    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(PageBecomes(1));
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    QTest::qWait(200);
    EXPECT_EQ(Page(), 1);
    QTest::keyClick(&form, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(PageBecomes(0));

    form.PageControl1->SetActivePageIndex(2);
    form.mmTODO->setFocus();
    QTest::keyClick(form.mmTODO, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(PageBecomes(0));
}

// The letters of the other pages' accelerators and letters of none, typed
// with Alt in each kind of text field: nothing lands in the field, and the
// page's own accelerator still acts from there.
TEST_F(Form2NavigationTest, AnAltLetterThatMatchesNothingTypesNothing) {
    TForm2& form = ShownAndActive();
    struct Field {
        int page;
        QWidget* widget;
        std::function<QString()> text;
    };
    const Field fields[] = {
        {1, form.edtHost, [&] { return form.edtHost->text(); }},
        {1, form.edtIntervalo, [&] { return form.edtIntervalo->Text(); }},
        {1, form.edtReintentos, [&] { return form.edtReintentos->Text(); }},
        {2, form.mmTODO, [&] { return form.NotesText(); }},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.widget->objectName().toStdString());
        form.PageControl1->SetActivePageIndex(field.page);
        field.widget->setFocus();
        const QString before = field.text();
        for (Qt::Key letter : {Qt::Key_R, Qt::Key_X, Qt::Key_G, Qt::Key_C, Qt::Key_Q})
            QTest::keyClick(field.widget, letter, Qt::AltModifier);
        QTest::keyClick(field.widget, Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier);
        QTest::qWait(200);
        EXPECT_EQ(Page(), field.page);
        EXPECT_EQ(field.text(), before);
        QTest::keyClick(field.widget, Qt::Key_V, Qt::AltModifier);
        EXPECT_TRUE(PageBecomes(0));
    }
    EXPECT_EQ(form.edtHost->text(), "192.168.1.1");
    EXPECT_EQ(form.NotesText(), "\r\n");
}

// AltGr types the characters of the keyboard's third level: on X11 it comes
// as the group switch, on Windows-like set-ups as Ctrl+Alt.
TEST_F(Form2NavigationTest, AltGrStillTypesItsCharacters) {
    TForm2& form = ShownAndActive();
    form.PageControl1->SetActivePageIndex(1);
    form.edtHost->setFocus();
    form.edtHost->end(false);
    QTest::sendKeyEvent(QTest::Click, form.edtHost, Qt::Key_Q, QStringLiteral("@"), Qt::GroupSwitchModifier);
    QTest::sendKeyEvent(QTest::Click, form.edtHost, Qt::Key_E, QStringLiteral("€"),
                        Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form.edtHost->text(), "192.168.1.1@€");

    form.PageControl1->SetActivePageIndex(2);
    form.mmTODO->setFocus();
    QTest::sendKeyEvent(QTest::Click, form.mmTODO, Qt::Key_2, QStringLiteral("@"), Qt::GroupSwitchModifier);
    QTest::sendKeyEvent(QTest::Click, form.mmTODO, Qt::Key_E, QStringLiteral("€"),
                        Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form.NotesText(), "@€\r\n");
    EXPECT_EQ(Page(), 2);
}

TEST_F(Form2NavigationTest, PlainLettersActAsAcceleratorsOnlyWhileAButtonHasTheFocus) {
    TForm2& form = ShownAndActive();
    form.Button5->setFocus();
    QTest::keyClick(form.Button5, Qt::Key_C);
    EXPECT_EQ(Page(), 1);

    // In a text field the letter is typed.
    form.edtHost->setFocus();
    QTest::keyClick(form.edtHost, Qt::Key_V);
    EXPECT_EQ(Page(), 1);
    EXPECT_EQ(form.edtHost->text(), "192.168.1.1v");

    form.Button3->setFocus();
    QTest::keyClick(form.Button3, Qt::Key_T);
    EXPECT_EQ(Page(), 2);

    form.Button2->setFocus();
    QTest::keyClick(form.Button2, Qt::Key_C);  // no "&C" on the notes page
    EXPECT_EQ(Page(), 2);
    QTest::keyClick(form.Button2, Qt::Key_V);
    EXPECT_EQ(Page(), 0);

    form.mmTODO->setFocus();
    form.PageControl1->SetActivePageIndex(2);
    form.mmTODO->setFocus();
    QTest::keyClick(form.mmTODO, Qt::Key_V);
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(form.NotesText(), "v\r\n");
}

// The calendar takes no typed characters either: a letter typed on it is the
// accelerator, and nothing typed there changes the day or opens a box.
TEST_F(Form2NavigationTest, PlainLettersOnTheCalendarActAsAccelerators) {
    TForm2& form = ShownAndActive();
    QWidget* grid = form.MonthCalendar1->DayGrid();
    grid->setFocus();
    QTest::keyClicks(grid, "1x");
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(form.MonthCalendar1->Date(), QDate(2013, 10, 9));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(grid, Qt::Key_C);
    EXPECT_EQ(Page(), 1);
}

TEST_F(Form2NavigationTest, HidingAndRestoringKeepsThePage) {
    TForm2& form = ShownAndActive();
    form.PageControl1->SetActivePageIndex(2);
    form.ActionClose->trigger();
    form.ActionRestaurar->trigger();
    Settle();
    EXPECT_EQ(Page(), 2);
}

}  // namespace
}  // namespace kestova::test
