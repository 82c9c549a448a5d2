// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Moving between the pages: the buttons "&Configuración" and "&Volver", and
// the accelerator letters of the page shown, also typed without Alt while a
// control that takes no typed characters (a button, the calendar's day grid,
// the chart)
// has the focus.

#include "platform/chart/chart.h"
#include "platform/widgets/month_calendar.h"
#include "ui/form2.h"
#include "ui/page_control.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The letter after the "&" of a caption, or a null character.
QChar AcceleratorOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) continue;
        if (caption[i + 1] != QLatin1Char('&')) return caption[i + 1].toUpper();
        ++i;  // "&&" is a literal ampersand
    }
    return QChar();
}

}  // namespace

void TForm2::Button4Click(QObject* /*Sender*/) {
    PageControl1->SetActivePageIndex(1);
}

void TForm2::Button3Click(QObject* /*Sender*/) {
    PageControl1->SetActivePageIndex(0);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // A button, the calendar's day grid and the chart take no typed
    // characters, so a plain letter typed on them stands for Alt and that
    // letter.
    const bool plainKey = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QWidget* focus = focusWidget();
    const bool takesNoText = qobject_cast<const QAbstractButton*>(focus) != nullptr ||
                             (focus && (focus == MonthCalendar1->DayGrid() || focus == Chart1));
    if (plainKey && takesNoText && event->text().size() == 1 && event->text()[0].isLetter() &&
        DialogChar(event->text()[0])) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm2::DialogChar(QChar letter) {
    const QChar wanted = letter.toUpper();
    // The buttons of the page shown: a hidden page's buttons are not visible.
    for (QPushButton* button : {Button4, Button5, btnGrabarImagen, Button3, Button2}) {
        if (!button->isVisible() || !button->isEnabled()) continue;
        if (AcceleratorOf(button->text()) != wanted) continue;
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }
    for (int index = 0; index < PageControl1->PageCount(); ++index) {
        if (AcceleratorOf(PageControl1->Caption(index)) != wanted) continue;
        PageControl1->SetActivePageIndex(index);
        return true;
    }
    return false;
}
