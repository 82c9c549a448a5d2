// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/file_append.h"

#include "core/errors.h"
#include "core/link_target.h"
#include "core/posix_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kestova {

namespace {

// Another writer that replaces the file renames a new one over it between
// our open and our lock; each time the lock is then taken again on the new
// file. Only a file replaced over and over again runs out of tries.
constexpr int kMostOpenings = 64;

// Whether two opened files, or an opened file and a name, are one file.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Makes a new file's name durable. Its failure is not reported: the line is
// in the file already and every reader sees it (the replace of a file
// treats the sync of its folder the same way).
void SyncFolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const FileDescriptor folder(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen()) ::fsync(folder.Get());
}

}  // namespace

bool FileState::Matches(const QByteArray& target, const struct stat& status) const {
    // The change time moves with every write, truncation, rename or change
    // of mode, owner or links, by anyone: with the size and the modification
    // time it tells a file that nobody touched since.
    return Known && target == Target && SameFile(status, Status) && status.st_size == Status.st_size &&
           SameTime(status.st_mtim, Status.st_mtim) && SameTime(status.st_ctim, Status.st_ctim);
}

FileAppend::FileAppend(const QString& path, WhenLocked whenLocked) : path_(FullPath(path)) {
    for (int opening = 0; opening < kMostOpenings; ++opening) {
        switch (Open(whenLocked)) {
            case Opening::Done:
                return;
            case Opening::Locked:
                locked_ = true;
                reading_.Reset();
                writing_.Reset();
                return;
            case Opening::Replaced:
                break;
        }
    }
    throw EFCreateError(path_, SystemErrorDescription(EAGAIN));
}

bool FileAppend::TakeLock(int descriptor, WhenLocked whenLocked) const {
    const int error = LockFile(descriptor, LOCK_EX | LOCK_NB);
    if (error == 0) return true;
    if (error != EWOULDBLOCK) throw EFCreateError(path_, SystemErrorDescription(error));
    if (whenLocked == WhenLocked::Report) return false;
    // Which kind of holder it is decides the error: a shared lock we could
    // share is a reader's. The lock taken to learn it goes with the file.
    if (LockFile(descriptor, LOCK_SH | LOCK_NB) != 0) throw EFOpenError(path_, SystemErrorDescription(error));
    throw EFCreateError(path_, SystemErrorDescription(error));
}

// One try at the file the name stands for now.
FileAppend::Opening FileAppend::Open(WhenLocked whenLocked) {
    const auto openError = [&](int error) { return EFOpenError(path_, SystemErrorDescription(error)); };
    const auto createError = [&](int error) { return EFCreateError(path_, SystemErrorDescription(error)); };
    reading_.Reset();
    writing_.Reset();
    created_ = false;

    // A symbolic link stays, and the file it leads to is appended to, as a
    // replace would write it; a link it would refuse to follow is refused.
    if (const int error = FollowLinks(NativePath(path_), target_)) throw createError(error);
    const char* const target = target_.constData();

    // Non-blocking, so that a FIFO of that name cannot hold the thread.
    reading_.Reset(::open(target, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!reading_.IsOpen()) {
        // No file of that name, perhaps no folder: it is made (or fails to be).
        if (errno != ENOENT && errno != ENOTDIR) throw openError(errno);
        writing_.Reset(::open(target, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!writing_.IsOpen()) {
            if (errno == EEXIST) return Opening::Replaced;  // another writer made it first
            throw createError(errno);
        }
        created_ = true;
        // Another writer may lock the new file before this append does; the
        // empty file stays theirs.
        if (!TakeLock(writing_.Get(), whenLocked)) return Opening::Locked;
        struct stat named {};
        if (::fstat(writing_.Get(), &status_) != 0) throw createError(errno);
        return ::lstat(target, &named) == 0 && SameFile(status_, named) ? Opening::Done : Opening::Replaced;
    }

    // A writer's lock keeps the append from reading, a reader's from writing.
    // What the file is and holds is taken under the lock.
    if (!TakeLock(reading_.Get(), whenLocked)) return Opening::Locked;
    if (::fstat(reading_.Get(), &status_) != 0) throw openError(errno);
    if (S_ISDIR(status_.st_mode)) throw createError(EISDIR);
    if (!S_ISREG(status_.st_mode)) throw openError(EINVAL);
    struct stat named {};
    if (::lstat(target, &named) != 0 || !SameFile(status_, named)) return Opening::Replaced;

    // A file we may not write is not replaced behind its owner's back,
    // although the folder would allow the rename.
    writing_.Reset(::open(target, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!writing_.IsOpen()) throw createError(errno);
    struct stat writable {};
    if (::fstat(writing_.Get(), &writable) != 0) throw createError(errno);
    return SameFile(status_, writable) ? Opening::Done : Opening::Replaced;
}

qsizetype FileAppend::Read(char* into, qsizetype room) {
    if (!reading_.IsOpen()) return 0;  // made empty by this append
    for (;;) {
        const ssize_t count = ::read(reading_.Get(), into, static_cast<size_t>(room));
        if (count >= 0) return count;
        if (errno != EINTR) throw EFOpenError(path_, SystemErrorDescription(errno));
    }
}

void FileAppend::Rewind() {
    if (reading_.IsOpen() && ::lseek(reading_.Get(), 0, SEEK_SET) != 0)
        throw EFOpenError(path_, SystemErrorDescription(errno));
}

void FileAppend::SkipHole() {
    if (!reading_.IsOpen()) return;
    const off_t at = ::lseek(reading_.Get(), 0, SEEK_CUR);
    if (at < 0) return;
    // A file system that cannot tell has no holes: the next data is here.
    if (::lseek(reading_.Get(), at, SEEK_DATA) < 0 && errno == ENXIO) ::lseek(reading_.Get(), 0, SEEK_END);
}

FileState FileAppend::Extend(QByteArrayView bytes) {
    const auto undo = [&] {
        if (created_) {
            ::unlink(target_.constData());
            return;
        }
        // Cutting back needs no new blocks, so it works on a full disk too.
        while (::ftruncate(writing_.Get(), status_.st_size) != 0 && errno == EINTR) {
        }
    };
    if (WriteAll(writing_.Get(), bytes) != 0 || ::fdatasync(writing_.Get()) != 0) {
        undo();
        throw EWriteError();
    }
    // The bytes are on disk now: a failing close() could tell nothing more
    // about them, and reporting it would call a logged line lost. The
    // descriptor closes with this object.
    if (created_) SyncFolderOf(target_);
    // The status is ours only when the file holds nothing but what it held
    // under the lock and our bytes: a writer that takes no lock may have
    // added its own between the write and the fstat, and the next append
    // must then read them rather than go in after them unread.
    FileState state{target_, {}, false};
    if (::fstat(writing_.Get(), &state.Status) == 0)
        state.Known = state.Status.st_size == status_.st_size + static_cast<off_t>(bytes.size());
    return state;
}

FileState FileAppend::Replace(const ContentWriter& write) {
    const struct stat replaced = ReplaceFileWith(path_, write, writing_.Get());
    // The replace found the same target through the same links.
    return {target_, replaced, replaced.st_ino != 0};
}

}  // namespace kestova
