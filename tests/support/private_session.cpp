// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/private_session.h"

#include <QDir>
#include <QFile>

namespace kestova::test {

bool UsePrivateSession(const QString& folder) {
    static const char* const kFolders[][2] = {
        {"XDG_RUNTIME_DIR", "run"},  {"XDG_DATA_HOME", "data"},   {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},
    };
    for (const auto& [variable, name] : kFolders) {
        const QString path = folder + u'/' + QString::fromLatin1(name);
        // The runtime folder must be the user's alone, or Qt refuses it.
        if (!QDir().mkpath(path) ||
            !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        qputenv(variable, QFile::encodeName(path));
    }
    // Neither the desktop's bus (its tray, its notification service) nor
    // one that libdbus would find or start by itself.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qunsetenv("SESSION_MANAGER");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform.startsWith("offscreen")) {
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }
    return true;
}

}  // namespace kestova::test
