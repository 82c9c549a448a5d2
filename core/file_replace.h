#pragma once
// Crash-safe replacement of a whole file.

#include <QByteArray>
#include <QString>

namespace kestova {

// Replaces (or creates) the file crash-safely: a temporary file beside it is
// written, flushed to disk and renamed over the old one, under an exclusive
// lock. A failure leaves the old file as it was. Throws EFCreateError when the
// file cannot be created, EWriteError when writing the bytes fails.
void ReplaceFile(const QString& path, const QByteArray& bytes);

}  // namespace kestova
