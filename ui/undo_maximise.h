// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Undoes a maximise of the window. Its frame offers no maximise, but window
// managers offer it all the same (openbox's and KWin's frame menus, Qt's own
// title bar on Wayland, a double click on a title bar, another program's
// request), and a maximised window would leave the size its layout gives it
// (744 pixels wide) for the whole screen. Resizing by the border stays free.

#include <QObject>

class QWidget;

class UndoMaximise : public QObject {
    Q_OBJECT
public:
    // Watches the window from now on; the window owns it.
    explicit UndoMaximise(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore();

    QWidget* window_;
};
