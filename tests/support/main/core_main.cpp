// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/private_session.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

// Runs the suite under a QCoreApplication in temporary session folders. The environment is set
// before the application starts, and the folder, declared first, outlives it.
int main(int argc, char** argv) {
    const QTemporaryDir session;
    if (!session.isValid() || !kestova::test::UsePrivateSession(session.path())) {
        std::fprintf(stderr, "cannot make the test's own session folders\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
