#include "ui/error_box.h"

#include <QMessageBox>

namespace kestova {
namespace {

// Empty while the real box is in use.
ErrorBoxPresenter& CurrentPresenter() {
    static ErrorBoxPresenter presenter;
    return presenter;
}

void PresentInMessageBox(const QString& text) {
    // A box of its own rather than QMessageBox::critical so that it has no
    // parent: the window is usually hidden in the tray when an error comes.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kestova"), text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // exec() runs a nested event loop, so the probe timer keeps ticking.
    box.exec();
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

ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter) {
    ErrorBoxPresenter old = std::move(CurrentPresenter());
    CurrentPresenter() = std::move(presenter);
    return old;
}

}  // namespace kestova
