// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/undo_maximise.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

UndoMaximise::UndoMaximise(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

bool UndoMaximise::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::WindowStateChange &&
        (window_->windowState() & Qt::WindowMaximized)) {
        // Once the change is complete: the window system is still applying
        // it while the window hears of it, and the way back restores the
        // size from before.
        QMetaObject::invokeMethod(this, &UndoMaximise::Restore, Qt::QueuedConnection);
    }
    return false;
}

void UndoMaximise::Restore() {
    const Qt::WindowStates state = window_->windowState();
    if (state & Qt::WindowMaximized) window_->setWindowState(state & ~Qt::WindowMaximized);
}
