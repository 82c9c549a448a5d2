// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The temporary files beside a file that a crash-safe replace of it writes:
// their names, and the removal of those that a killed writer left behind.
//
// A writer holds an exclusive lock (flock) on its temporary file from its
// creation until it has been renamed over the file or removed, so a
// temporary file that nobody holds locked belongs to a writer that is gone.

#include <QByteArray>
#include <QByteArrayView>

namespace kestova {

// A fresh name in the folder for the next content of the file called `name`:
// "." + name + "." + a random token in base 36 + ".tmp".
QByteArray TemporaryNameBeside(const QByteArray& folder, const QByteArray& name);

// Whether a name in the folder has the form that TemporaryNameBeside gives
// the file called `name`.
bool IsTemporaryNameOf(QByteArrayView entry, QByteArrayView name);

// Removes the file's temporary files in the folder (relative to `base`, a
// held folder or AT_FDCWD) that no writer holds:
// only regular files (never a link or a folder of such a name), and only
// those this process may lock. Best effort: a leftover that cannot be
// removed stays until a later replace.
void RemoveStaleTemporaries(int base, const QByteArray& folder, const QByteArray& name);

}  // namespace kestova
