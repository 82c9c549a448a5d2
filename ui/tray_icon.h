#pragma once
// The notification-area icon over QSystemTrayIcon. Right-button release
// opens the popup menu at the pointer; a double click raises OnDblClick. On
// StatusNotifierItem trays (KDE, GNOME over D-Bus) Qt never reports a double
// click, only one activation per click: there an activation raises it. An
// icon meant to be visible comes back when the tray host restarts.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <functional>

class QSystemTrayIcon;

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    void SetIcon(const QIcon& icon);
    void SetHint(const QString& hint);  // the tooltip
    void SetPopupMenu(QMenu* menu);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    std::function<void()> OnDblClick;

    QSystemTrayIcon* Native() const { return icon_; }

private:
    QSystemTrayIcon* icon_;
    bool visible_ = false;
};
