// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's request for high contrast, read from a desktop portal on a
// session bus of the test's own (a private dbus-daemon), with a stand-in
// portal on a thread of its own, as the real one answers from another
// process. Left out of the cross build's emulated run, whose tree has no bus
// daemon; nothing here depends on the processor.

#include "platform/style/high_contrast.h"

#include "tests/platform/style/high_contrast_test.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QProcess>
#include <QThread>
#include <QtGlobal>
#include <memory>

#if QT_VERSION < QT_VERSION_CHECK(6, 10, 0) && !defined(KESTOVA_TESTS_EMULATED)

namespace {

class HighContrastPortalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        daemon_ = new QProcess;
        daemon_->start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_->waitForStarted(5000)) << "dbus-daemon (Debian's dbus package) is needed";
        ASSERT_TRUE(daemon_->waitForReadyRead(5000));
        address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
        // Before the process's first use of the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        qunsetenv("KESTOVA_HIGH_CONTRAST");
    }
    static void TearDownTestSuite() {
        daemon_->kill();
        daemon_->waitForFinished();
        delete daemon_;
    }

    // The portal, on its own connection and thread, under the portal's name.
    void StartPortal() {
        thread_.start();
        portal_ = std::make_unique<StandInPortal>();
        portal_->moveToThread(&thread_);
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address_, QStringLiteral("portal")));
        ASSERT_TRUE(connection_->isConnected());
        ASSERT_TRUE(connection_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                portal_.get(), QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection_->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    void TearDown() override {
        if (connection_) {
            connection_->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
            connection_->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        }
        thread_.quit();
        thread_.wait();
        portal_.reset();
    }

    static inline QProcess* daemon_ = nullptr;
    static inline QString address_;
    QThread thread_;
    std::unique_ptr<StandInPortal> portal_;
    std::unique_ptr<QDBusConnection> connection_;
};

TEST_F(HighContrastPortalTest, NoPortalRunningAsksNothing) {
    EXPECT_FALSE(kestova::HighContrastRequested());
}

TEST_F(HighContrastPortalTest, ThePortalsContrastDecides) {
    StartPortal();
    portal_->contrast = 1;
    EXPECT_TRUE(kestova::HighContrastRequested());
    portal_->contrast = 0;
    EXPECT_FALSE(kestova::HighContrastRequested());
    EXPECT_EQ(portal_->asked.loadRelaxed(), 2);
    // The opt-in wins over the portal, either way.
    qputenv("KESTOVA_HIGH_CONTRAST", "1");
    EXPECT_TRUE(kestova::HighContrastRequested());
    portal_->contrast = 1;
    qputenv("KESTOVA_HIGH_CONTRAST", "0");
    EXPECT_FALSE(kestova::HighContrastRequested());
    qunsetenv("KESTOVA_HIGH_CONTRAST");
    EXPECT_EQ(portal_->asked.loadRelaxed(), 2);
}

}  // namespace

#endif
