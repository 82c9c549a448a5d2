// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/style/high_contrast.h"

#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
#include <QAccessibilityHints>
#include <QGuiApplication>
#include <QStyleHints>
#else
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#endif

namespace kestova {

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
bool DesktopAsks() {
    return QGuiApplication::styleHints()->accessibility()->contrastPreference() ==
           Qt::ContrastPreference::HighContrast;
}
#else
// Every way of getting no answer (no session bus, no portal, an error reply, an empty one) counts
// as no request for high contrast.
bool DesktopAsks() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
    // Asked only of a portal already running: activating one for this
    // question could hold the start-up for seconds.
    if (!bus.interface()->isServiceRegistered(portal).value()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        portal, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("ReadOne"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("contrast");
    // Blocks the caller for at most 500 ms. A portal that does not answer in time yields an error
    // message as the reply, which the type check below turns into false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    QVariant value = reply.arguments().constFirst();
    // ReadOne answers a variant; the older Read a variant inside a variant.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // toUInt gives 0 for a value that is no number, so an unexpected type also reads as no
    // request.
    return value.toUInt() == 1;
}
#endif

}  // namespace

// The match is exact: "true" or "1 " gives none and leaves the question to the desktop.
std::optional<bool> HighContrastSetting(const QString& value) {
    if (value == QLatin1String("1")) return true;
    if (value == QLatin1String("0")) return false;
    return std::nullopt;
}

bool HighContrastRequested() {
    // The condition tests whether there is a verdict, not what it is: "0" gives an optional
    // holding false, which enters the branch and returns false without asking the desktop.
    if (const std::optional<bool> setting =
            HighContrastSetting(qEnvironmentVariable("KESTOVA_HIGH_CONTRAST")))
        return *setting;
    return DesktopAsks();
}

}  // namespace kestova
