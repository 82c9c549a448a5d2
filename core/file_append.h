#pragma once
// One append to a file: the file is opened, locked exclusively and read
// first, and then, still under that lock, either extended in place or
// replaced whole. Whatever is written is decided from the bytes read under
// the lock, so a line that another writer appended before it is never lost.

#include "core/file_descriptor.h"

#include <QByteArray>
#include <QString>

namespace kestova {

class FileAppend {
public:
    // Opens the file (creating it empty when there is none), takes the
    // exclusive lock and reads it whole. Throws EFOpenError when the file
    // cannot be read (another holder is writing it), EFCreateError when it
    // cannot be written or created (another holder is reading it, no right
    // to write, a folder in its place). A symbolic link is followed to the
    // file it leads to, and stays.
    explicit FileAppend(const QString& path);

    // The file's bytes as read under the lock.
    const QByteArray& Bytes() const { return bytes_; }

    // Adds the bytes after those read and flushes them to disk. A failed
    // write is undone by cutting the file back to its old length (or, for a
    // file this append created, by removing it again), so no partial line is
    // left. Throws EWriteError.
    void Extend(const QByteArray& bytes);

    // Replaces the file whole with the bytes, crash-safely, before the lock
    // is given up. Throws EFCreateError, EWriteError.
    void Replace(const QByteArray& bytes);

private:
    bool Open();

    QString path_;            // full
    QByteArray target_;       // the file it names once links are followed
    FileDescriptor reading_;  // holds the lock
    FileDescriptor writing_;  // the same file, opened for appending
    bool created_ = false;
    QByteArray bytes_;
};

}  // namespace kestova
