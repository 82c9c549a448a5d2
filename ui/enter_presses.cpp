// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/enter_presses.h"

#include <QKeyEvent>
#include <QPushButton>

// Turns an unmodified Enter press on a watched button into a click and consumes it; other events
// go on to the button.
void EnterPresses::Watch(QPushButton* button) {
    button->installEventFilter(new EnterPresses(button));
}

bool EnterPresses::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // The keypad's Enter arrives with KeypadModifier set, so that bit is masked out; a held key
    // clicks once, not at each repeat.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}
