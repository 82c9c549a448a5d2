// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The file that a path names once the symbolic links on its way are
// followed, so that replacing it keeps the links and changes the file they
// lead to.

#include <QByteArray>

namespace kestova {

// Follows every symbolic link of the path, those of its folders as well as
// the one its last component may start, link by link, each relative target
// taken from the folder of its link, and stores in `target` a path to the
// same file without any link on it: a file, a folder, or a name that does
// not exist yet (the end of a dangling link; its folders, where they exist,
// are no links either). A relative path is taken from the working folder.
// Returns 0 or errno: ELOOP for a chain that is too long or runs in a circle,
// EACCES for a link that the system would not follow at the end of a path
// (one that a stranger owns in a shared folder such as /tmp), wherever on
// the path it stands; EISDIR for a path that ends in "/", "." or "..", which
// names a folder.
int FollowLinks(const QByteArray& path, QByteArray& target);

// FollowLinks for a path relative to a folder held open (`base`, or
// AT_FDCWD for the working folder): the folders above `base` are not walked,
// whatever their names have become since it was opened. The target is
// relative to `targetBase`: `base` itself, or AT_FDCWD with an absolute path
// where an absolute link led out of it.
int FollowLinksAt(int base, const QByteArray& path, int& targetBase, QByteArray& target);

}  // namespace kestova
