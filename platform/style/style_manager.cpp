// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/style/style_manager.h"

#include "platform/style/cobalt_style.h"
#include "platform/style/high_contrast.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

namespace TStyleManager {

namespace {

const QString kCobaltName = QStringLiteral("Cobalt XEMedia");

bool keptDesktopLook = false;

// The theme's style sheet, compiled in with the pictures; empty when the
// program was built without it.
QString CobaltStyleSheet() {
    QFile file(QStringLiteral(":/cobalt_xemedia.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(file.readAll());
}

void ShowNotFound(const QString& name) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    StyleNotFoundMessage(name), QMessageBox::Close);
    box.exec();
}

}  // namespace

QString StyleNotFoundMessage(const QString& name) {
    return QStringLiteral("Style '%1' not found").arg(name);
}

bool KeptDesktopLook() {
    return keptDesktopLook;
}

QStringList StyleNames() {
    return {kCobaltName};
}

bool TrySetStyle(const QString& name, bool showErrorDialog) {
    const QString sheet =
        name.compare(kCobaltName, Qt::CaseInsensitive) == 0 ? CobaltStyleSheet() : QString();
    if (sheet.isEmpty()) {
        if (showErrorDialog) ShowNotFound(name);
        return false;
    }
    // The user asked for high contrast: the desktop's palette and style
    // stay, the theme's name is still one that exists.
    keptDesktopLook = kestova::HighContrastRequested();
    if (keptDesktopLook) return true;
    auto* style = new TCobaltStyle;  // the application takes ownership
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    qApp->setStyleSheet(sheet);
    return true;
}

}  // namespace TStyleManager
