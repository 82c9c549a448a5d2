// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/tray_icon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// A watcher may take its name before its object answers: ask again this
// often, this many times, after it appears.
constexpr int kWatcherTryMs = 250;
constexpr int kWatcherTries = 40;
// How long a watcher may take to say whether it knows a host.
constexpr int kWatcherAnswerMs = 2000;

TTrayIcon::AvailabilityProbe& CurrentProbe() {
    static TTrayIcon::AvailabilityProbe probe;
    return probe;
}

int& RestartGrace() {
    static int milliseconds = 10000;
    return milliseconds;
}

// Whether the StatusNotifierWatcher on the session bus knows a host (the
// tray that shows the items); nothing when there is no watcher to ask.
std::optional<bool> WatcherHasHost() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService)) return std::nullopt;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(ask, QDBus::Block, kWatcherAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

// Qt 6.4 asked the watcher whether a host is registered; from Qt 6.5 on a
// watcher on the bus is enough for Qt. A host that ends while its watcher
// stays (a panel that crashes, a standalone tray that is closed) would then
// keep a window in a tray that nobody shows, so the watcher's answer is
// asked here on every Qt. Without a watcher, Qt's answer is the X11 tray's.
bool AskAvailability() {
    const TTrayIcon::AvailabilityProbe probe = CurrentProbe();
    if (probe) return probe();
    return QSystemTrayIcon::isSystemTrayAvailable() && WatcherHasHost().value_or(true);
}

// True when one of the watcher's entries ("service" or "service/path") is
// an item of this process: Qt names it after the process id, and some
// watchers keep the sender's unique name instead.
bool IsOurs(const QStringList& items, const QString& uniqueName) {
    const QString ours =
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    for (const QString& item : items) {
        const QString service = item.section(QLatin1Char('/'), 0, 0);
        if (service == uniqueName || service.startsWith(ours)) return true;
    }
    return false;
}

}  // namespace

TTrayIcon::TTrayIcon(QObject* parent)
    : QObject(parent), icon_(new QSystemTrayIcon(this)), emptyMenu_(std::make_unique<QMenu>()) {
    // The application's title is the hint until someone sets another.
    icon_->setToolTip(QGuiApplication::applicationDisplayName());
    icon_->setContextMenu(emptyMenu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, &TTrayIcon::Activated);
    // Qt registers the item once when a watcher appears; a watcher that is
    // not ready for it yet loses it. Checked only when a watcher appears.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(
            kWatcherService, bus,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TTrayIcon::WatcherAppeared);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TTrayIcon::CheckAvailability);
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TTrayIcon::CheckAvailability);
    }
    available_ = AskAvailability();
    FollowTrayHosts();
}

TTrayIcon::~TTrayIcon() {
    // The icon leaves the tray before the menu it points at goes away.
    delete icon_;
}

TTrayIcon::AvailabilityProbe TTrayIcon::SetAvailabilityProbe(AvailabilityProbe probe) {
    AvailabilityProbe old = std::move(CurrentProbe());
    CurrentProbe() = std::move(probe);
    return old;
}

int TTrayIcon::RestartGraceMs() {
    return RestartGrace();
}

void TTrayIcon::SetRestartGraceMs(int milliseconds) {
    RestartGrace() = milliseconds;
}

void TTrayIcon::FollowTrayHosts() {
    // A StatusNotifierWatcher tells when a host (the tray that shows the
    // items) comes or goes.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        for (const char* name : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
                        QString::fromLatin1(name), this, SLOT(CheckAvailability()));
        // Not every watcher announces a host that has gone; the host's own
        // name ("org.kde.StatusNotifierHost-<pid>") leaving the bus tells.
        bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                    SLOT(BusNameChanged(QString, QString, QString)));
    }
    // Qt's xcb platform reports a change of the X11 tray's owner through a
    // signal of its native interface, which has no public header: the
    // object is a QObject all the same (its only base), so the signal is
    // joined by name, and only where it exists.
    auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    const char* const trayChanged = "systemTrayWindowChanged(QScreen*)";
    if (native && native->metaObject()->indexOfSignal(trayChanged) >= 0)
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(CheckAvailability()));
}

void TTrayIcon::BusNameChanged(const QString& name, const QString& /*oldOwner*/,
                               const QString& /*newOwner*/) {
    if (!name.contains(QLatin1String("StatusNotifierHost"))) return;
    CheckAvailability();
    // The watcher learns of it from the same signal, and may answer first.
    QTimer::singleShot(kWatcherTryMs * 4, this, &TTrayIcon::CheckAvailability);
}

void TTrayIcon::CheckAvailability() {
    const bool available = AskAvailability();
    if (available == available_) return;
    available_ = available;
    if (OnAvailabilityChange) OnAvailabilityChange();
}

void TTrayIcon::SetIcon(const QIcon& icon) {
    icon_->setIcon(icon);
}

void TTrayIcon::SetHint(const QString& hint) {
    icon_->setToolTip(hint);
}

void TTrayIcon::SetPopupMenu(QMenu* menu) {
    icon_->setContextMenu(menu ? menu : emptyMenu_.get());
}

void TTrayIcon::SetVisible(bool visible) {
    visible_ = visible;
    // Qt itself docks the icon again when an X11 tray host comes back (it
    // watches the tray's selection); a restarted StatusNotifierWatcher is
    // looked after by WatcherAppeared.
    icon_->setVisible(visible);
}

bool TTrayIcon::DockedInXEmbedTray() {
    // Qt's X11 tray icon is a small top-level widget of its own; the D-Bus
    // icon has none. Looked up at the time of the click, so a tray host
    // that changes protocol between two runs cannot mislead us.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows)
        if (window->objectName() == QLatin1String("QSystemTrayIconSys") ||
            window->inherits("QSystemTrayIconSys"))
            return true;
    return false;
}

void TTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::DoubleClick:
            RaiseDblClick();
            break;
        case QSystemTrayIcon::Trigger:
            // A single left click on an X11 tray does nothing; a D-Bus tray
            // reports every click, the double click included, as Trigger.
            if (!DockedInXEmbedTray()) RaiseDblClick();
            break;
        default:
            break;
    }
}

void TTrayIcon::WatcherAppeared() {
    watcherTries_ = kWatcherTries;
    AskWatcher();
}

void TTrayIcon::AskWatcher() {
    if (!visible_ || DockedInXEmbedTray()) return;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << kWatcherService << QStringLiteral("RegisteredStatusNotifierItems");
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &TTrayIcon::WatcherAnswered);
}

void TTrayIcon::WatcherAnswered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        if (--watcherTries_ > 0) QTimer::singleShot(kWatcherTryMs, this, &TTrayIcon::AskWatcher);
        return;
    }
    if (!visible_ ||
        IsOurs(reply.value().variant().toStringList(), QDBusConnection::sessionBus().baseService()))
        return;
    // Hiding and showing the icon makes Qt register it anew.
    icon_->setVisible(false);
    icon_->setVisible(true);
}

void TTrayIcon::RaiseDblClick() {
    if (OnDblClick) OnDblClick();
}
