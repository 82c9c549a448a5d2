// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the program's files are opened from: the folder that holds them,
// opened once at start-up and held for the life of the process (the
// one-instance lock is on it), so that every file is opened relative to it.
// A rename of the folder, or a link swapped into its path, cannot send a
// write elsewhere, and no path walk is repeated at every probe.

#include <fcntl.h>
#include <QByteArray>
#include <QString>

namespace kestova {

// A place that files are opened relative to: a folder held open, or
// AT_FDCWD, where names are absolute paths. `Path` names the held folder in
// messages (as it was named when it was opened).
struct FolderPlace {
    int Descriptor = AT_FDCWD;
    QString Path;
};

// The full path of a name in the place, for messages: the held folder under
// the name it has now (after a rename), or the one it was opened by.
QString PathIn(const FolderPlace& place, const QByteArray& name);

// Opens the folder to hold, following the links on its path by the rule
// every file is opened by (a stranger's link in a shared folder is refused).
// Returns the descriptor, or -1 with errno set.
int OpenHeldFolder(const QString& path);

// Whether the held folder has been deleted: nothing can be made in it any
// more, and nothing is made under its old name instead.
bool HeldFolderDeleted(const FolderPlace& place);

}  // namespace kestova
