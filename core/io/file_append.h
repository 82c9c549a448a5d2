// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One append to a file: the file is opened and locked exclusively first, and
// then, still under that lock, read if need be and either extended in place
// or replaced whole. Whatever is written is decided from the file as it
// stands under the lock, so a line that another writer appended before it
// is never lost.

#include "core/io/file_descriptor.h"
#include "core/io/file_replace.h"
#include "core/io/folder_place.h"

#include <sys/stat.h>
#include <QByteArray>
#include <QString>

namespace kestova {

// How one try at an append meets a lock that another holder has: it says so
// and leaves the file, or it fails with the lock's error. The try never
// waits; whoever retries decides how long and on which thread's loop.
enum class WhenLocked { Report, Fail };

// What a try at an append did: its line is written, or the file was locked
// (only with WhenLocked::Report) and nothing was written.
enum class AppendOutcome { Written, Locked };

// What a file was when this program last left it, to know it again without
// reading it: the file the path led to, its identity, size and times.
struct FileState {
    QByteArray Target;  // the path without links
    struct stat Status {};
    bool Known = false;

    // Whether an opened file's status is exactly what was left.
    bool Matches(const QByteArray& target, const struct stat& status) const;
};

class FileAppend {
public:
    // Opens the file (creating it empty when there is none) and tries once to
    // take the exclusive lock. Throws EFOpenError when the file cannot be read
    // (another holder is writing it), EFCreateError when it cannot be written
    // or created (another holder is reading it, no right to write, a folder
    // in its place); a lock another holder has is one of these with
    // WhenLocked::Fail, and makes Locked() true with WhenLocked::Report. A
    // symbolic link is followed to the file it leads to, and stays.
    FileAppend(const QString& path, WhenLocked whenLocked);

    // The same for a name relative to the place. A file exactly as `last`
    // left it is found in one open, without walking its links (there are
    // none on the way). With `makeFolder`, a missing folder of the name that
    // no link leads to (the log folder) is made, one level, in the place.
    FileAppend(const FolderPlace& place, const QByteArray& name, WhenLocked whenLocked,
               const FileState* last = nullptr, bool makeFolder = false);

    // Another holder had the lock: nothing else may be called.
    bool Locked() const { return locked_; }

    // The file as it stood when it was locked, and where it is.
    const struct stat& Status() const { return status_; }
    const QByteArray& Target() const { return target_; }
    bool Created() const { return created_; }

    // Reads the next bytes from the start of the file on into
    // [into, into + room); 0 at its end. Throws EFOpenError.
    qsizetype Read(char* into, qsizetype room);
    // Starts the reading again from the start of the file.
    void Rewind();
    // Moves the reading on past a hole, a run of NULs that takes no disk,
    // where it stands at one: reading it would only fill memory with zeros
    // (a gigabyte takes seconds). Holes start and end on whole blocks.
    void SkipHole();

    // Adds the bytes after the file's old end and flushes them to disk. A
    // failed write is undone by cutting the file back to its old length (or,
    // for a file this append created, by removing it again), so no partial
    // line is left. Throws EWriteError. Returns the file's state afterwards,
    // known only when the file grew by exactly these bytes.
    FileState Extend(QByteArrayView bytes);

    // Replaces the file whole with what the writer writes, crash-safely,
    // before the lock is given up. Throws EFCreateError, EWriteError.
    // Returns the new file's state.
    FileState Replace(const ContentWriter& write);

private:
    enum class Opening { Done, Replaced, Locked };
    void OpenWithTries(WhenLocked whenLocked);
    // The file as `last` left it, in one open; false when it is not.
    bool OpenAsLeft(const FileState& last);
    Opening Open(WhenLocked whenLocked);
    // False when another holder has the lock and whenLocked is Report;
    // otherwise throws EFOpenError for a writer's lock, EFCreateError for a
    // reader's.
    bool TakeLock(int descriptor, WhenLocked whenLocked) const;
    QString Path() const { return PathIn(place_, name_); }

    FolderPlace place_;
    QByteArray name_;  // in the place
    bool makeFolder_ = false;
    int targetBase_ = AT_FDCWD;
    QByteArray target_;       // the file it names once links are followed
    FileDescriptor reading_;  // holds the lock
    FileDescriptor writing_;  // the same file, opened for appending
    struct stat status_ {};
    bool created_ = false;
    bool locked_ = false;
};

}  // namespace kestova
