// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Small helpers around POSIX calls that the text file functions share.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestova {

// The absolute form of a path, as the error messages name it.
QString FullPath(const QString& path);

// The path in the file system's own encoding.
QByteArray NativePath(const QString& path);

// Writes all bytes, resuming after short writes and interruptions. Returns 0,
// or the errno of the write that failed.
int WriteAll(int descriptor, QByteArrayView bytes);

// Reads from the descriptor's position to the end of the file into `bytes`,
// sized from `sizeHint` first (the file's size as fstat gave it: only a hint,
// the file may have changed since, and files in /proc say 0 and hold text).
// Returns 0, or the errno of the read that failed.
int ReadToEnd(int descriptor, qsizetype sizeHint, QByteArray& bytes);

// flock() that resumes after interruptions. Returns 0 or errno.
int LockFile(int descriptor, int operation);

}  // namespace kestova
