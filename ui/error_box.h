// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The application-wide error box: every handler of the window runs through
// Guarded, so no exception travels through Qt's event machinery. The box
// shows the message, with a full stop added when its last character's code
// is above that of ".", under the caption "Kestova", with an error icon and
// an OK button. Timer ticks go on while it is open. The box belongs to the
// program's window and never gets a task-bar button of its own.

#include "core/errors.h"

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace kestova {

// The text the box shows for a message.
QString ErrorBoxText(const QString& message);

// Shows the box (modal, nested event loop) through the current presenter.
void ShowErrorBox(const QString& message);

// The window the real box belongs to (transient for it), shown or hidden.
void SetErrorBoxOwner(QWidget* window);

// Replaces how the box is shown (tests record the texts instead of opening a
// dialog); an empty function restores the real box. Returns the old one.
using ErrorBoxPresenter = std::function<void(const QString& text)>;
ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter);

// Runs a handler; an error leaving it ends in the error box.
template <class Handler>
void Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const Exception& error) {
        ShowErrorBox(error.Message());
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
}

}  // namespace kestova
