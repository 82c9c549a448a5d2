// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The notice that no probe can be sent: its text names the fix for the very
// executable, and without a tray it comes as a box over the window that does
// not block it.

#include "ui/ping_notice.h"
#include "ui/tray_icon.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

TEST(PingNotice, NamesTheCommandForThisExecutableAsAShellWord) {
    struct Case {
        const char* path;
        const char* command;
    };
    const Case cases[] = {
        {"/usr/bin/kestova", "sudo setcap cap_net_raw+ep /usr/bin/kestova"},
        {"/home/ana/kestova-1.0/build/app/kestova",
         "sudo setcap cap_net_raw+ep /home/ana/kestova-1.0/build/app/kestova"},
        {"/home/ana/Mis programas/kestova", "sudo setcap cap_net_raw+ep '/home/ana/Mis programas/kestova'"},
        {"/tmp/it's/kestova", "sudo setcap cap_net_raw+ep '/tmp/it'\\''s/kestova'"},
    };
    for (const Case& c : cases) {
        const QString text = PingNoticeText(QString::fromUtf8(c.path));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n") + QString::fromUtf8(c.command)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("-1"))) << "says what the log shows";
    }
}

TEST(PingNotice, WithoutATrayABoxOverTheWindowSaysItAndLeavesTheWindowFree) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // the offscreen platform has none
    QWidget window;
    window.show();
    TTrayIcon tray;
    tray.SetVisible(true);
    ShowPingNotice(tray, window, QStringLiteral("/usr/bin/kestova"));
    QMessageBox* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->windowTitle(), PingNoticeTitle());
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->text(), PingNoticeText(QStringLiteral("/usr/bin/kestova")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    box->close();
}

}  // namespace
