#include "ui/tray_icon.h"

#include <QApplication>
#include <QWidget>

TTrayIcon::TTrayIcon(QObject* parent)
    : QObject(parent), icon_(new QSystemTrayIcon(this)), emptyMenu_(std::make_unique<QMenu>()) {
    // The application's title is the hint until someone sets another.
    icon_->setToolTip(QGuiApplication::applicationDisplayName());
    icon_->setContextMenu(emptyMenu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, &TTrayIcon::Activated);
}

TTrayIcon::~TTrayIcon() {
    // The icon leaves the tray before the menu it points at goes away.
    delete icon_;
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
    // Qt itself adds the icon again when an X11 tray host comes back (it
    // watches the tray's selection) and registers it again with a restarted
    // StatusNotifierWatcher, so nothing more is needed for a tray restart.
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

void TTrayIcon::RaiseDblClick() {
    if (OnDblClick) OnDblClick();
}
