// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/private_session.h"
#include "tests/support/suite_fonts.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    // Widget tests draw off screen unless a display was asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the application: it reads the environment, fontconfig its file,
    // once.
    const QTemporaryDir session;
    if (!session.isValid() || !kestova::test::UsePrivateSession(session.path())) {
        std::fprintf(stderr, "cannot make the test's own session folders\n");
        return 1;
    }
    const QStringList missing = kestova::test::UsePackageFontsOnly(session.filePath(QStringLiteral("fonts")));
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "missing fonts: %s (scripts/setup.sh installs them)\n",
                     qPrintable(missing.join(QStringLiteral(", "))));
        return 1;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
