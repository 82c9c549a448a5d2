// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's layout: places and sizes at the design size and after the
// window was widened, hidden controls, captions, fonts and the frame.

#include "platform/chart/chart.h"
#include "platform/widgets/month_calendar.h"
#include "platform/widgets/spin_edit.h"
#include "tests/support/window_fixture.h"
#include "ui/page_control.h"
#include "ui/trace_memo.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QWindow>
#include <algorithm>

namespace kestova::test {
namespace {

// Pins down the window's look and keyboard order: control rectangles, stacking of header over
// tabs, captions, the tray menu, fonts, and what a maximise or minimise does. A table gives each
// listed control's rectangle at 744 x 512 and at 844 x 512; Find fetches the control by name and
// Expected adjusts the rectangle for labels whose text runs wider. Tests that only read properties
// take the window unshown, while those about focus, visibility or window states show and activate
// it first.
struct Placement {
    const char* Name;
    QRect Design;
    QRect Widened;  // the window 100 px wider
};

// Left, top, width, height relative to the parent.
const Placement kPlacements[] = {
    {"PageControl1", {0, 0, 744, 512}, {0, 0, 844, 512}},
    {"Panel1", {-1, 0, 750, 89}, {-1, 0, 850, 89}},
    {"Image1", {16, 8, 73, 65}, {16, 8, 73, 65}},
    {"Label4", {640, 70, 3, 13}, {640, 70, 3, 13}},
    {"LinkLabel1", {625, 69, 103, 17}, {625, 69, 103, 17}},
    {"TabSheet1", {0, 0, 736, 484}, {0, 0, 836, 484}},
    {"Label5", {20, 74, 131, 13}, {20, 74, 131, 13}},
    {"Chart1", {13, 245, 710, 236}, {13, 245, 810, 236}},
    {"MonthCalendar1", {13, 93, 225, 143}, {13, 93, 225, 143}},
    {"Button4", {588, 93, 107, 25}, {688, 93, 107, 25}},
    {"Button5", {588, 124, 107, 25}, {688, 124, 107, 25}},
    {"btnGrabarImagen", {588, 155, 107, 25}, {688, 155, 107, 25}},
    {"Label1", {48, 88, 29, 13}, {48, 88, 29, 13}},
    {"Label2", {48, 115, 70, 13}, {48, 115, 70, 13}},
    {"Label3", {48, 143, 56, 13}, {48, 143, 56, 13}},
    {"edtHost", {96, 85, 121, 21}, {96, 85, 121, 21}},
    {"edtIntervalo", {124, 112, 93, 22}, {124, 112, 93, 22}},
    {"edtReintentos", {124, 140, 93, 22}, {124, 140, 93, 22}},
    {"Button1", {43, 205, 75, 25}, {43, 205, 75, 25}},
    {"Memo1", {43, 236, 366, 169}, {43, 236, 366, 169}},
    {"btnUpdateGraph", {142, 205, 107, 25}, {142, 205, 107, 25}},
    {"Button3", {624, 448, 87, 25}, {724, 448, 87, 25}},
    {"mmTODO", {3, 70, 730, 411}, {3, 70, 830, 411}},
    {"Button2", {624, 432, 87, 25}, {724, 432, 87, 25}},
};

// Searches the whole tree below the window, so controls on every page are found. A missing one is
// recorded as a failure and null is returned, which callers have to check.
QWidget* Find(TForm2& form, const char* name) {
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Caption labels grow to their text where the stand-in face runs wider than
// the design's; their place and height stay.
QRect Expected(const QWidget* widget, QRect design) {
    static const QStringList kCaptionLabels = {"Label1", "Label2", "Label3", "Label5"};
    // Takes the larger of the two widths: for Label1, designed at 29, a hint of 33 gives 33 and a
    // hint of 25 leaves 29. setWidth keeps the left edge, so the place is still compared exactly.
    if (kCaptionLabels.contains(widget->objectName()))
        design.setWidth(std::max(design.width(), widget->sizeHint().width()));
    return design;
}

class Form2LayoutTest : public Form2Test {};

TEST_F(Form2LayoutTest, EveryControlHasItsPlaceAtTheDesignSizeAndFollowsItsAnchors) {
    TForm2& form = Form();
    form.show();  // resizes reach the children only while shown
    // The first set of rectangles holds only for this size, so a different start would make every
    // later mismatch noise.
    ASSERT_EQ(form.size(), QSize(744, 512));
    for (const Placement& placement : kPlacements) {
        QWidget* widget = Find(form, placement.Name);
        // Find has already reported it; going on lets the other controls still be checked.
        if (!widget) continue;
        EXPECT_EQ(widget->geometry(), Expected(widget, placement.Design)) << placement.Name;
    }

    // Only the width grows, which tells the anchors apart: Button4 moves from 588 to 688, Chart1
    // stretches from 710 to 810, and Image1 stays put.
    form.resize(844, 512);
    Settle();
    for (const Placement& placement : kPlacements) {
        QWidget* widget = Find(form, placement.Name);
        if (!widget) continue;
        EXPECT_EQ(widget->geometry(), Expected(widget, placement.Widened)) << placement.Name << " widened";
    }
}

TEST_F(Form2LayoutTest, TheHiddenControlsNeverShowAtAnySize) {
    TForm2& form = ShownAndActive();
    // Page 1 comes round again at the end, after the other two were shown, to catch a page switch
    // that would reveal its controls.
    for (int page : {1, 0, 2, 1}) {
        form.PageControl1->SetActivePageIndex(page);
        // The design size, a much larger one, and one smaller than the places of the hidden
        // controls, whose tops are at 205 and 236.
        for (const QSize& size : {QSize(744, 512), QSize(1200, 900), QSize(200, 100)}) {
            form.resize(size);
            Settle();
            EXPECT_FALSE(form.Button1->isVisible());
            EXPECT_FALSE(form.btnUpdateGraph->isVisible());
            EXPECT_FALSE(form.Memo1->isVisible());
            // isVisible is also false when merely the page is not in front; isHidden tells that
            // the button itself is hidden, whichever page is active.
            EXPECT_TRUE(form.Button1->isHidden());
        }
    }
}

TEST_F(Form2LayoutTest, TheHeaderCoversTheTabRowSoNoCaptionCanBeClicked) {
    TForm2& form = ShownAndActive();
    QTabBar* tabs = form.PageControl1->Tabs();
    // Without a visible tab row the checks below would say nothing about covering it.
    ASSERT_TRUE(tabs->isVisible());
    // Tab bar and header have different parents, so both are mapped to window coordinates before
    // they are compared.
    const QRect tabRow(tabs->mapTo(&form, QPoint(0, 0)), tabs->size());
    const QRect header(form.Panel1->mapTo(&form, QPoint(0, 0)), form.Panel1->size());
    EXPECT_TRUE(header.contains(tabRow))
        << "tab row " << tabRow.x() << "," << tabRow.y() << " " << tabRow.width() << "x" << tabRow.height();
    // The header is on top: a click where a caption lies lands on the header.
    for (int index = 0; index < tabs->count(); ++index) {
        const QPoint centre = tabs->mapTo(&form, tabs->tabRect(index).center());
        // childAt gives the topmost visible widget at the point, which may be something lying on
        // the header, hence the ancestor check below.
        QWidget* hit = form.childAt(centre);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == form.Panel1 || form.Panel1->isAncestorOf(hit)) << index;
    }
    // Every control of the pages lies below the header.
    for (QWidget* page : {form.TabSheet1, form.TabSheet2, form.TabSheet3}) {
        // Direct children only, so the inner parts of the calendar or the spin fields are left
        // out, while hidden controls are included. The limit of 89 is the header's height: mmTODO
        // lies at 70 within its page, so the page must start at least 19 px down.
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_GE(child->mapTo(&form, QPoint(0, 0)).y(), 89) << child->objectName().toStdString();
    }
}

TEST_F(Form2LayoutTest, CaptionsTextsAndInitialValues) {
    TForm2& form = Form();
    EXPECT_EQ(form.windowTitle(), "Kestova");
    EXPECT_EQ(form.Panel1->text(), "Kestova");
    EXPECT_EQ(form.PageControl1->PageCount(), 3);
    EXPECT_EQ(form.PageControl1->Caption(0), "Selección de datos de visualización");
    EXPECT_EQ(form.PageControl1->Caption(1), "Configuración");
    // text and caption keep the ampersand that marks the accelerator; this one makes Alt+T open
    // the page.
    EXPECT_EQ(form.PageControl1->Caption(2), "&Todo");
    EXPECT_EQ(form.PageControl1->Page(0), form.TabSheet1);
    EXPECT_EQ(form.PageControl1->Page(2), form.TabSheet3);
    EXPECT_EQ(form.Label1->text(), "Host: ");
    EXPECT_EQ(form.Label2->text(), "Intervalo (sg):");
    EXPECT_EQ(form.Label3->text(), "Reintentos:");
    EXPECT_EQ(form.Label4->text(), "");
    EXPECT_EQ(form.Label5->text(), "Seleccionar día a visualizar:");
    // The wording is left open; what counts is that some text is there and that it holds no
    // markup.
    EXPECT_FALSE(form.LinkLabel1->text().isEmpty());
    EXPECT_FALSE(form.LinkLabel1->text().contains('<'));
    EXPECT_EQ(form.Button1->text(), "Ping Test");
    EXPECT_EQ(form.btnUpdateGraph->text(), "Update graph");
    EXPECT_EQ(form.Button3->text(), "&Volver");
    EXPECT_EQ(form.Button2->text(), "&Volver");
    EXPECT_EQ(form.Button4->text(), "&Configuración");
    EXPECT_EQ(form.Button5->text(), "&Refrescar gráfico");
    EXPECT_EQ(form.btnGrabarImagen->text(), "&Grabar gráfico");
    EXPECT_EQ(form.ActionGrabarGrafico->text(), "&Grabar gráfico");
    EXPECT_EQ(form.ActionRestaurar->text(), "&Restaurar");
    // This action has no caption and is reached by Escape; the tray menu's "&Close" is the
    // separate Close1.
    EXPECT_EQ(form.ActionClose->text(), "");
    EXPECT_EQ(form.ActionClose->shortcut(), QKeySequence(Qt::Key_Escape));

    // A private IPv4 address that nothing here ever pings.
    EXPECT_EQ(form.edtHost->text(), "192.168.1.1");
    EXPECT_EQ(form.edtIntervalo->Value(), 60);
    EXPECT_EQ(form.edtIntervalo->MinValue(), 1);
    EXPECT_EQ(form.edtIntervalo->MaxValue(), 3600);
    EXPECT_EQ(form.edtReintentos->Value(), 3);
    EXPECT_EQ(form.edtReintentos->MinValue(), 1);
    EXPECT_EQ(form.edtReintentos->MaxValue(), 25);
    EXPECT_EQ(form.Memo1->toPlainText(), "Memo1");
    // Five days before the fake clock's today: building the window does not move the selection to
    // the current day. Tests that page by month or press arrow keys count from this date.
    EXPECT_EQ(form.MonthCalendar1->Date(), QDate(2013, 10, 9));
    // The temporary folder holds no notes file, and the text is then a single line break, not an
    // empty string.
    EXPECT_EQ(form.NotesText(), "\r\n");
}

TEST_F(Form2LayoutTest, TrayMenuItemsInOrder) {
    TForm2& form = Form();
    const QList<QAction*> items = form.PopupMenu1->actions();
    // Separators count as actions, so this is four commands and two separators. It must hold
    // before the list is indexed.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0], form.miUltimo);
    EXPECT_EQ(items[0]->text(), "Sin datos...");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[1], form.N2);
    EXPECT_EQ(items[2], form.Grabargrfico1);
    EXPECT_EQ(items[2]->text(), "&Grabar gráfico");
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[3], form.N1);
    EXPECT_EQ(items[4], form.Restaurar1);
    EXPECT_EQ(items[4]->text(), "&Restaurar");
    EXPECT_EQ(items[5], form.Close1);
    EXPECT_EQ(items[5]->text(), "&Close");
    // "Sin datos..." does nothing.
    form.miUltimo->trigger();
    // Gives queued work a chance to run, so that a late error box would be seen.
    Settle();
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(Form2LayoutTest, FramesFontsAndScrollBars) {
    TForm2& form = Form();
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    // Dropping the button does not stop other programs from asking for a maximise; that case has
    // its own test below.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Both limits are Qt's defaults, meaning the window sets none of its own.
    EXPECT_EQ(form.minimumSize(), QSize(0, 0));
    EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_FALSE(form.windowIcon().isNull());

    // pixelSize is -1 for a font set in points, so this also checks that the size is given in
    // pixels and does not follow the screen's resolution.
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_FALSE(form.font().bold());
    // The casts give the list one element type, which a range-for over a braced list needs.
    for (QWidget* control : {static_cast<QWidget*>(form.Button4), static_cast<QWidget*>(form.edtHost),
                             static_cast<QWidget*>(form.mmTODO), static_cast<QWidget*>(form.LinkLabel1),
                             static_cast<QWidget*>(form.Label4)})
        EXPECT_EQ(control->font().pixelSize(), 11) << control->objectName().toStdString();
    EXPECT_EQ(form.Panel1->font().pixelSize(), 48);
    EXPECT_TRUE(form.Panel1->font().bold());
    EXPECT_EQ(form.Panel1->alignment(), Qt::AlignCenter);

    EXPECT_EQ(form.mmTODO->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form.mmTODO->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.mmTODO->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The focus order test relies on this: Tab has to leave the notes instead of being typed into
    // them.
    EXPECT_TRUE(form.mmTODO->tabChangesFocus());
}

// Every state the window passes through, as its own handlers hear of them.
class StateLog : public QObject {
public:
    // The window has to outlive the log, which keeps a bare pointer to it. Qt drops the filter by
    // itself when the log is destroyed.
    explicit StateLog(QWidget* window) : window_(window) { window->installEventFilter(this); }
    bool Saw(Qt::WindowState state) const {
        // States are bit flags, so a combined state counts as a match. WindowNoState is 0 and can
        // never match; compare windowState() for that.
        return std::any_of(states_.begin(), states_.end(), [&](Qt::WindowStates s) { return s & state; });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A filter runs before the window's own handler, so a maximise is recorded before it is
        // undone. The event carries only the old state, so the new one is read from the window.
        if (event->type() == QEvent::WindowStateChange) states_.push_back(window_->windowState());
        // Returning true would swallow the event, and the window could not react to it.
        return false;
    }

private:
    QWidget* window_;
    std::vector<Qt::WindowStates> states_;
};

// A maximise that reaches the window anyway, as a window manager's frame
// menu or another program sends it, is taken back to the size from before;
// a window widened by its border and a minimise stay as they are.
TEST_F(Form2LayoutTest, AMaximiseRequestIsUndone) {
    TForm2& form = ShownAndActive();
    QWindow* window = form.windowHandle();
    ASSERT_NE(window, nullptr);
    // Two widths show that the size from before comes back, not simply the design size.
    for (const int width : {744, 844}) {
        SCOPED_TRACE(width);
        form.resize(width, 512);
        Settle();
        // A fresh log each round, so the first maximise cannot satisfy the second round's wait.
        const StateLog log(&form);
        // Goes through the QWindow, below the widget, much as a request from outside arrives.
        window->setWindowStates(Qt::WindowMaximized);
        // State and size already fit before the request is handled, so the wait also needs the log
        // to have seen the maximise; otherwise it could end at once.
        EXPECT_TRUE(WaitFor([&] {
            return log.Saw(Qt::WindowMaximized) && form.windowState() == Qt::WindowNoState &&
                   form.size() == QSize(width, 512);
        })) << form.width()
            << " x " << form.height();
    }

    const StateLog log(&form);
    window->setWindowStates(Qt::WindowMinimized);
    EXPECT_TRUE(WaitFor([&] { return log.Saw(Qt::WindowMinimized); }));
    // Leaves time for a wrong restore to happen before the state is checked.
    QTest::qWait(50);
    EXPECT_EQ(form.windowState(), Qt::WindowMinimized);
}

TEST_F(Form2LayoutTest, FocusOrderOfEachPage) {
    TForm2& form = ShownAndActive();
    // A widget can take the focus only while its page is shown, so the page comes first.
    form.PageControl1->SetActivePageIndex(1);
    form.edtHost->setFocus();
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    // Each Tab goes to whichever control has the focus by then; the start and three presses give
    // the four entries compared below.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    // The hidden controls are skipped.
    EXPECT_EQ(visited,
              (std::vector<QWidget*>{form.edtHost, form.edtIntervalo, form.edtReintentos, form.Button3}));

    form.PageControl1->SetActivePageIndex(2);
    form.mmTODO->setFocus();
    QTest::keyClick(form.mmTODO, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Button2);
    EXPECT_EQ(form.NotesText(), "\r\n");  // Tab was not typed

    form.PageControl1->SetActivePageIndex(0);
    form.Button4->setFocus();
    QTest::keyClick(form.Button4, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Button5);
    QTest::keyClick(form.Button5, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.btnGrabarImagen);
}

}  // namespace
}  // namespace kestova::test
