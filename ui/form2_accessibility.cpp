// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window tells assistive technologies and offers the keyboard
// beyond its captions: the fields named by their labels, Spanish names for
// the controls without a caption, the window exposed as a frame, Enter on a
// button, and the focus taken into a page when it is shown, so that a
// screen reader says which page it is.

#include "platform/chart/chart.h"
#include "platform/widgets/month_calendar.h"
#include "platform/widgets/spin_edit.h"
#include "ui/enter_presses.h"
#include "ui/form2.h"
#include "ui/notes_field.h"
#include "ui/page_control.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <functional>

namespace {

// A plain widget is a filler to assistive technologies; the window is a frame.
QAccessibleInterface* WindowAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("TForm2") || !object || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

// Installed before any window exists: Qt keeps the first interface it
// makes for an object, and Qt 6.8 makes the window's while building it.
const bool kWindowFactoryInstalled = [] {
    QAccessible::installFactory(WindowAccessible);
    return true;
}();

// A caption without its accelerator marks: "&Todo" is "Todo".
QString WithoutAccelerator(QString caption) {
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return caption;
}

class ActivationWhileHidden : public QObject {
public:
    ActivationWhileHidden(QWidget* window, std::function<void()> react)
        : QObject(window), window_(window), react_(std::move(react)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::WindowActivate && !window_->isVisible())
            QTimer::singleShot(0, this, react_);
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> react_;
};

}  // namespace

void TForm2::BuildAccessibility() {
    (void)kWindowFactoryInstalled;

    // A label names the field it stands before (Qt's accessibility reads the
    // buddy); the captions stay as they are.
    Label1->setBuddy(edtHost);
    Label2->setBuddy(edtIntervalo);
    Label3->setBuddy(edtReintentos);
    MonthCalendar1->SetAccessibleName(WithoutAccelerator(Label5->text()).remove(QLatin1Char(':')));
    mmTODO->setAccessibleName(QStringLiteral("Notas"));
    Image1->setAccessibleName(QStringLiteral("Logotipo de Kestova"));
    for (int index = 0; index < PageControl1->PageCount(); ++index)
        PageControl1->Page(index)->setAccessibleName(WithoutAccelerator(PageControl1->Caption(index)));

    for (QPushButton* button : {Button4, Button5, btnGrabarImagen, Button3, Button2})
        EnterPresses::Watch(button);

    // The page shown takes the focus to its first control: the control a
    // hidden page held would otherwise hand it to whatever comes next in the
    // window's chain (the chart, for the day chart page), and a screen
    // reader would not hear of the page at all.
    connect(PageControl1->Tabs(), &QTabBar::currentChanged, this, [this] { FocusFirstControl(); });

    // The window system may activate the window after the start has hidden
    // it again; Qt then hands the focus to the next control it can find
    // (the first button), and that is where a restored window would start.
    // Put back once Qt is done, the window starts on its page's first
    // control.
    installEventFilter(new ActivationWhileHidden(this, [this] { FocusFirstControl(); }));
}

void TForm2::FocusFirstControl() {
    const int index = PageControl1->ActivePageIndex();
    QWidget* first = index == 0   ? static_cast<QWidget*>(MonthCalendar1)
                     : index == 1 ? static_cast<QWidget*>(edtHost)
                                  : static_cast<QWidget*>(mmTODO);
    first->setFocus(Qt::OtherFocusReason);
}
