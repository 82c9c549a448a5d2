// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/plain_line_breaks.h"

#include <QCoreApplication>
#include <QKeyEvent>

// Replaces a Shift+Enter press with a copy lacking Shift, sent at once to the same object; the
// copy meets this filter again and passes.
bool PlainLineBreaks::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || !(key->modifiers() & Qt::ShiftModifier)) return false;
    // Other modifiers stay: Ctrl+Shift+Enter arrives as Ctrl+Enter.
    QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier, key->text(),
                    key->isAutoRepeat(), static_cast<ushort>(key->count()));
    QCoreApplication::sendEvent(watched, &plain);
    // Stops the original press, or the field would handle both.
    return true;
}
