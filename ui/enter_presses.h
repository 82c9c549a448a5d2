// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Enter and Return press the focused push button, as Space does. The
// window's buttons are no dialog's default buttons (autoDefault is off, so
// that Enter in a field presses nothing), and Qt's push button then leaves
// Enter unanswered.

#include <QObject>

class QPushButton;

class EnterPresses : public QObject {
    Q_OBJECT
public:
    // Watches the button; the filter is the button's child.
    static void Watch(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
