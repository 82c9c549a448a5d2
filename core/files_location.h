// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the program keeps its files (the LOG folder and the notes file),
// decided once at start-up:
// - an installed copy (built with KESTOVA_INSTALLED, as the Debian package
//   is) keeps them in the user's data folder, "$XDG_DATA_HOME/kestova", or
//   "~/.local/share/kestova" when XDG_DATA_HOME is unset, empty or relative;
//   also when it runs as root, so it never writes under /usr;
// - a portable copy keeps them beside the executable, as it always has,
//   provided that folder can be written;
// - a portable copy in a folder it may not write keeps them in the user's
//   data folder as well, where an installed copy would: Linux does not send
//   such writes elsewhere by itself, and every probe would fail unseen.

#include <QString>

namespace kestova {

struct FilesLocation {
    // The folder that holds LOG/ and the notes file.
    QString Folder;
    // The path the files are named after: the log folder lies beside it and
    // the notes file is it with the extension ".todo". The executable itself
    // for a portable copy, "<Folder>/kestova" in the data folder.
    QString NamingPath;
    // True when the files are in the user's data folder.
    bool InDataFolder = false;
};

// "$XDG_DATA_HOME/kestova" when that is an absolute path, otherwise
// "<home>/.local/share/kestova".
QString UserDataFolder(const QString& xdgDataHome, const QString& home);

// The rule above. Whether the executable's folder may be written is asked of
// the file system (access(2)), so a read-only mount counts as unwritable and
// root may write anywhere else.
FilesLocation LocateFiles(const QString& executablePath, bool installedBuild, const QString& xdgDataHome,
                          const QString& home);

}  // namespace kestova
