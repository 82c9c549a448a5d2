// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/tray_icon.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QWidget>

namespace {

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        tray_.OnDblClick = [this] { ++restores_; };
    }
    void Activate(QSystemTrayIcon::ActivationReason reason) { emit tray_.Native()->activated(reason); }

    TTrayIcon tray_;
    int restores_ = 0;
};

TEST_F(TrayIconTest, AlwaysHasAMenuAndStartsWithTheApplicationTitleAsHint) {
    QGuiApplication::setApplicationDisplayName("Kestova");
    TTrayIcon fresh;
    EXPECT_EQ(fresh.Native()->toolTip(), "Kestova");
    ASSERT_NE(fresh.Native()->contextMenu(), nullptr);
    EXPECT_TRUE(fresh.Native()->contextMenu()->isEmpty());

    QMenu menu;
    fresh.SetPopupMenu(&menu);
    EXPECT_EQ(fresh.Native()->contextMenu(), &menu);
    fresh.SetPopupMenu(nullptr);
    EXPECT_NE(fresh.Native()->contextMenu(), nullptr);
    EXPECT_NE(fresh.Native()->contextMenu(), &menu);
}

TEST_F(TrayIconTest, HintAndVisibilityReachTheNativeIcon) {
    tray_.SetHint("otra");
    EXPECT_EQ(tray_.Native()->toolTip(), "otra");
    EXPECT_FALSE(tray_.Visible());
    tray_.SetVisible(true);
    EXPECT_TRUE(tray_.Visible());
    tray_.SetVisible(false);
    EXPECT_FALSE(tray_.Visible());
}

// Without an X11 tray icon of Qt's own (the D-Bus path, and the offscreen
// platform), every click arrives as Trigger, so Trigger restores.
TEST_F(TrayIconTest, OnTheDBusPathTriggerAndDoubleClickRestoreButMenuAndMiddleDoNot) {
    ASSERT_FALSE(TTrayIcon::DockedInXEmbedTray());
    Activate(QSystemTrayIcon::Trigger);
    Activate(QSystemTrayIcon::DoubleClick);
    Activate(QSystemTrayIcon::Context);
    Activate(QSystemTrayIcon::MiddleClick);
    Activate(QSystemTrayIcon::Unknown);
    EXPECT_EQ(restores_, 2);
}

// Docked in an X11 tray, Qt reports a single left click as Trigger and the
// double click as DoubleClick: only the double click restores.
TEST_F(TrayIconTest, DockedInAnX11TrayASingleClickDoesNothing) {
    QWidget dockedIcon;  // stands in for Qt's own X11 tray icon window
    dockedIcon.setObjectName("QSystemTrayIconSys");
    ASSERT_TRUE(TTrayIcon::DockedInXEmbedTray());
    Activate(QSystemTrayIcon::Trigger);
    EXPECT_EQ(restores_, 0);
    Activate(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(restores_, 1);
}

TEST_F(TrayIconTest, ClicksWithoutAHandlerAreHarmless) {
    tray_.OnDblClick = nullptr;
    Activate(QSystemTrayIcon::DoubleClick);
    Activate(QSystemTrayIcon::Trigger);
    EXPECT_EQ(restores_, 0);
}

// Availability is asked at construction and again on each announcement;
// only a change is passed on.
TEST(TrayIconAvailabilityTest, FollowsTheAnswerAndReportsOnlyChanges) {
    bool available = false;
    const TTrayIcon::AvailabilityProbe previous = TTrayIcon::SetAvailabilityProbe([&] { return available; });
    {
        TTrayIcon tray;
        int changes = 0;
        tray.OnAvailabilityChange = [&] { ++changes; };
        EXPECT_FALSE(tray.Available());
        tray.CheckAvailability();
        EXPECT_EQ(changes, 0);
        available = true;
        tray.CheckAvailability();
        tray.CheckAvailability();
        EXPECT_TRUE(tray.Available());
        EXPECT_EQ(changes, 1);
        available = false;
        tray.CheckAvailability();
        EXPECT_FALSE(tray.Available());
        EXPECT_EQ(changes, 2);
    }
    TTrayIcon::SetAvailabilityProbe(previous);
    // Qt's own answer: the offscreen platform has no tray.
    EXPECT_FALSE(TTrayIcon().Available());
}

}  // namespace
