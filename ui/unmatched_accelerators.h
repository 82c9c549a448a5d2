// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Keeps an Alt+letter that no accelerator took out of a text field. The
// accelerators of the page shown are matched before the focused field sees
// the key; what is left over would be typed as a plain letter (Qt's text
// fields insert the text of any key with Alt), so Alt+R on the configuration
// page, where "&Refrescar gráfico" is hidden, would add an "r" to the host.
//
// AltGr is left alone: on X11 and Wayland it is no Alt at all, and where it
// arrives as Ctrl+Alt (as on Windows) the Ctrl tells it apart, so "@", "€"
// and the like are still typed.

#include <QObject>

class QWidget;

class UnmatchedAccelerators : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Watches every control inside the window that takes typed characters.
    static void WatchTextFields(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
