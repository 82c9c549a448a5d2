// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files_location.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestova {

namespace {

bool MayWriteIn(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

}  // namespace

QString UserDataFolder(const QString& xdgDataHome, const QString& home) {
    // A relative XDG_DATA_HOME is invalid and is ignored, as the base
    // directory rules ask.
    const QString base =
        QDir::isAbsolutePath(xdgDataHome) ? xdgDataHome : home + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/kestova"));
}

FilesLocation LocateFiles(const QString& executablePath, bool installedBuild, const QString& xdgDataHome,
                          const QString& home) {
    const QString executableFolder = QFileInfo(executablePath).absolutePath();
    if (!installedBuild && MayWriteIn(executableFolder)) return {executableFolder, executablePath, false};
    const QString folder = UserDataFolder(xdgDataHome, home);
    return {folder, folder + QStringLiteral("/kestova"), true};
}

}  // namespace kestova
