#pragma once
// Crash-safe replacement of a whole file.

#include <QByteArray>
#include <QString>

namespace kestova {

// Replaces (or creates) the file crash-safely: a temporary file beside it is
// written, flushed to disk and renamed over the old one, under an exclusive
// lock. A failure leaves the old file as it was. A path that is a symbolic
// link keeps its link: the file the link leads to is replaced (or created)
// in its own folder. Temporary files of earlier replaces of the same file
// that a killed writer left are removed. Throws EFCreateError when the file
// cannot be created, EWriteError when writing the bytes fails; nothing once
// the new content has taken the file's name.
void ReplaceFile(const QString& path, const QByteArray& bytes);

}  // namespace kestova
