// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/unmatched_accelerators.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

bool TakesTypedCharacters(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

}  // namespace

void UnmatchedAccelerators::WatchTextFields(QWidget* window) {
    auto* filter = new UnmatchedAccelerators(window);
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (TakesTypedCharacters(widget)) widget->installEventFilter(filter);
    }
}

bool UnmatchedAccelerators::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    const bool alt = (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier);
    // Only what would be typed: Alt with an editing key (Alt+Backspace,
    // Alt+arrows) goes on to the field.
    const bool typed = !key->text().isEmpty() && key->text()[0].isPrint();
    return alt && typed;
}
