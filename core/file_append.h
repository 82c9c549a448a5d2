#pragma once
// Appending bytes to the end of an existing file in one write, for files
// whose content already ends where the new bytes begin.

#include <QByteArray>
#include <QString>

namespace kestova {

// Appends the bytes to the file, under an exclusive lock, and flushes them
// to disk. Returns false, writing nothing, when the file no longer has the
// length expected (it changed since it was read). A failed write is undone
// by cutting the file back to its old length, so no partial line is left.
// Throws EFCreateError when the file cannot be opened for writing,
// EWriteError when writing fails.
bool AppendToFile(const QString& path, qint64 expectedLength, const QByteArray& bytes);

}  // namespace kestova
