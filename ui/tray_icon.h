// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The notification-area icon over QSystemTrayIcon. Right-button release
// opens the popup menu at the pointer; a double click raises OnDblClick. On
// StatusNotifierItem trays (KDE, GNOME over D-Bus) Qt never reports a double
// click, only one activation per click: there an activation raises it. An
// icon meant to be visible comes back when the tray host restarts.
//
// Whether a tray is there at all is asked of Qt at start and again whenever
// one may have come or gone: Qt's X11 tray tracker reports a change of the
// tray's owner; on D-Bus the StatusNotifierWatcher comes and goes, announces
// new hosts, and a host that ends loses its bus name. Nothing polls. (Qt
// settles on the D-Bus tray once, at its first answer: a D-Bus tray host
// that only appears after that start is used on X11 through its XEmbed
// proxy, if any, and not at all under Wayland.)

#include <QDBusPendingCallWatcher>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    void SetIcon(const QIcon& icon);
    void SetHint(const QString& hint);  // the tooltip
    // The menu stays owned by the caller; nullptr puts back an empty menu.
    void SetPopupMenu(QMenu* menu);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    std::function<void()> OnDblClick;

    // True while a tray can show the icon (QSystemTrayIcon's answer, asked
    // at construction and on every change a tray host announces).
    bool Available() const { return available_; }
    // Raised after Available() has changed.
    std::function<void()> OnAvailabilityChange;

    // How availability is asked; tests put in their own answer. An empty
    // function restores Qt's. Returns the old one.
    using AvailabilityProbe = std::function<bool()>;
    static AvailabilityProbe SetAvailabilityProbe(AvailabilityProbe probe);

    // How long a tray may be away before it counts as gone: a tray host
    // that restarts (a panel after a crash, a session's shell) is back
    // sooner. Tests shorten it.
    static int RestartGraceMs();
    static void SetRestartGraceMs(int milliseconds);

    QSystemTrayIcon* Native() const { return icon_; }

    // True while Qt draws the icon itself, docked in an X11 (XEmbed) tray.
    // Then single clicks arrive as Trigger and double clicks as DoubleClick;
    // on the D-Bus path every click is a Trigger.
    static bool DockedInXEmbedTray();

public slots:
    // Asks again; the tray hosts' announcements end here.
    void CheckAvailability();

private slots:
    // A name on the session bus changed hands: a host that ends says
    // nothing to every watcher, but loses its name.
    void BusNameChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    void FollowTrayHosts();
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void RaiseDblClick();
    // A StatusNotifierWatcher that (re)starts must learn of the item again.
    void WatcherAppeared();
    void AskWatcher();
    void WatcherAnswered(QDBusPendingCallWatcher* call);

    QSystemTrayIcon* icon_;
    // Some tray hosts hide an item without a menu, so there always is one.
    std::unique_ptr<QMenu> emptyMenu_;
    bool visible_ = false;
    bool available_ = false;
    int watcherTries_ = 0;  // left for the watcher that has just appeared
};
