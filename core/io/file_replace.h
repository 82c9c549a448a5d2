// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Crash-safe replacement of a whole file.

#include "core/io/folder_place.h"

#include <sys/stat.h>
#include <QByteArray>
#include <QString>
#include <functional>

namespace kestova {

// Replaces (or creates) the file crash-safely: a temporary file beside it is
// written, flushed to disk and renamed over the old one, under an exclusive
// lock. A failure leaves the old file as it was. A path that is a symbolic
// link keeps its link: the file the link leads to is replaced (or created)
// in its own folder. Temporary files of earlier replaces of the same file
// that a killed writer left are removed. Throws EFCreateError when the file
// cannot be created, EWriteError when writing the bytes fails; nothing once
// the new content has taken the file's name. `heldOld` is a descriptor of
// the old file that the caller has opened for writing and locked
// exclusively already, or -1.
void ReplaceFile(const QString& path, const QByteArray& bytes, int heldOld = -1);

// Writes the new content into the descriptor it is given, a piece at a time
// if it likes. Returns 0 or the errno of a write that failed; it may throw,
// and the old file then stays as it was.
using ContentWriter = std::function<int(int descriptor)>;

// ReplaceFile with content that the writer writes, so that it never needs
// to be in memory whole. Returns the new file's status as it stood once it
// had taken the file's name.
struct stat ReplaceFileWith(const QString& path, const ContentWriter& write, int heldOld = -1);

// The same for a name relative to the place: the held folder's own path is
// not walked, and its messages name the folder as it is called now.
struct stat ReplaceFileWith(const FolderPlace& place, const QByteArray& name, const ContentWriter& write,
                            int heldOld = -1);
void ReplaceFile(const FolderPlace& place, const QByteArray& name, const QByteArray& bytes);

}  // namespace kestova
