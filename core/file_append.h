#pragma once
// One append to a file: the file is opened and locked exclusively first, and
// then, still under that lock, read if need be and either extended in place
// or replaced whole. Whatever is written is decided from the file as it
// stands under the lock, so a line that another writer appended before it
// is never lost.

#include "core/file_descriptor.h"
#include "core/file_replace.h"

#include <sys/stat.h>
#include <QByteArray>
#include <QString>
#include <chrono>

namespace kestova {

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
    // Opens the file (creating it empty when there is none) and takes the
    // exclusive lock, trying again while another holder has it until
    // `lockWait` has passed. Throws EFOpenError when the file cannot be read
    // (another holder is writing it), EFCreateError when it cannot be written
    // or created (another holder is reading it, no right to write, a folder
    // in its place). A symbolic link is followed to the file it leads to, and
    // stays.
    FileAppend(const QString& path, std::chrono::milliseconds lockWait);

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
    // line is left. Throws EWriteError. Returns the file's state afterwards.
    FileState Extend(QByteArrayView bytes);

    // Replaces the file whole with what the writer writes, crash-safely,
    // before the lock is given up. Throws EFCreateError, EWriteError.
    // Returns the new file's state.
    FileState Replace(const ContentWriter& write);

private:
    bool Open(std::chrono::steady_clock::time_point deadline);
    // Throws EFOpenError for a writer's lock held to the deadline,
    // EFCreateError for a reader's.
    void TakeLock(int descriptor, std::chrono::steady_clock::time_point deadline) const;

    QString path_;            // full
    QByteArray target_;       // the file it names once links are followed
    FileDescriptor reading_;  // holds the lock
    FileDescriptor writing_;  // the same file, opened for appending
    struct stat status_ {};
    bool created_ = false;
};

// Tries to take the file (or a named FIFO, or anything flock takes) in an
// exclusive lock again and again until `deadline`. Returns 0, the errno of a
// failing flock, or EWOULDBLOCK when another holder still has it at the
// deadline; `writerHolds` then tells whether that holder's lock is an
// exclusive one (a writer's) rather than a shared one (a reader's).
int LockExclusiveBy(int descriptor, std::chrono::steady_clock::time_point deadline, bool& writerHolds);

}  // namespace kestova
