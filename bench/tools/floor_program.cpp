// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The floor for start-up and memory of a Qt program in the tray: a window
// with one label and a tray icon, nothing else. The benchmark script starts
// it as it starts the program, through the tray host, and sets the
// program's start-up time and resident memory beside this one's.

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Kestova"));
    label.show();
    QPixmap picture(32, 32);
    picture.fill(Qt::darkBlue);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.show();
    return application.exec();
}
