// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/error_box.h"

#include "platform/widgets/task_bar_hint.h"

#include <QMessageBox>
#include <QPointer>

namespace kestova {
namespace {

// Empty while the real box is in use.
ErrorBoxPresenter& CurrentPresenter() {
    static ErrorBoxPresenter presenter;
    return presenter;
}

QPointer<QWidget>& Owner() {
    static QPointer<QWidget> owner;
    return owner;
}

void PresentInMessageBox(const QString& text) {
    // The box belongs to the window (transient for it), and it stays off the
    // task bar, where only the window's own button may show: the window is
    // usually hidden in the tray when an error comes, and a task bar shows a
    // button for a box whose window has none.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Critical, QStringLiteral("Kestova"), text, QMessageBox::Ok, Owner());
    box->setDefaultButton(QMessageBox::Ok);
    KeepOffTaskBar(box);
    // exec() runs a nested event loop, so the probe timer keeps ticking. The
    // pointer notices a box that went with its window meanwhile.
    box->exec();
    delete box;
}

}  // namespace

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}

void ShowErrorBox(const QString& message) {
    const QString text = ErrorBoxText(message);
    // A copy, so a presenter that replaces itself while it runs stays alive.
    const ErrorBoxPresenter presenter = CurrentPresenter();
    if (presenter)
        presenter(text);
    else
        PresentInMessageBox(text);
}

void SetErrorBoxOwner(QWidget* window) {
    Owner() = window;
}

ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter) {
    ErrorBoxPresenter old = std::move(CurrentPresenter());
    CurrentPresenter() = std::move(presenter);
    return old;
}

}  // namespace kestova
