// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/ping_notice.h"

#include "ui/tray_icon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

// The path as a shell word: quoted when it holds anything a shell reads.
QString ShellWord(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(path).hasMatch()) return path;
    return QLatin1Char('\'') + QString(path).replace(u'\'', QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// On the D-Bus path Qt hands the tray's messages to the desktop's
// notification service; without one they are lost.
bool TrayCanShowMessages(const TTrayIcon& tray) {
    if (!tray.Visible() || !QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    if (TTrayIcon::DockedInXEmbedTray()) return true;
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return false;
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    return bus->isServiceRegistered(service).value() ||
           bus->activatableServiceNames().value().contains(service);
}

}  // namespace

QString PingNoticeTitle() {
    return QStringLiteral("Kestova no puede hacer ping");
}

QString PingNoticeText(const QString& executablePath) {
    return QStringLiteral(
               "Este sistema no deja a Kestova enviar pings: no admite sockets ICMP sin privilegios "
               "(net.ipv4.ping_group_range) y el programa no tiene la capacidad CAP_NET_RAW. Cada sondeo "
               "se anota con -1. Para arreglarlo, ejecute esta orden y vuelva a iniciar Kestova:\n\n"
               "sudo setcap cap_net_raw+ep %1")
        .arg(ShellWord(executablePath));
}

void ShowPingNotice(TTrayIcon& tray, QWidget& window, const QString& executablePath) {
    if (TrayCanShowMessages(tray)) {
        // Shown until the user dismisses it, where the tray host allows.
        tray.Native()->showMessage(PingNoticeTitle(), PingNoticeText(executablePath),
                                   QSystemTrayIcon::Warning, 0);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, PingNoticeTitle(), PingNoticeText(executablePath),
                                QMessageBox::Ok, &window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
