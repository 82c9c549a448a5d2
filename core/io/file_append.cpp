// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/io/file_append.h"

#include "core/errors.h"
#include "core/io/link_target.h"
#include "core/io/posix_io.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QFile>
#include <atomic>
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

// The folder part of a path in a place: "." for a name right in it.
QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Makes a new file's name durable. Its failure is not reported: the line is
// in the file already and every reader sees it (the replace of a file
// treats the sync of its folder the same way).
void SyncFolderOf(int base, const QByteArray& path) {
    const FileDescriptor folder(
        ::openat(base, FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen()) ::fsync(folder.Get());
}

// Kernels before 5.6 have no openat2(); then every append walks its links.
std::atomic<bool> g_noOpenat2{false};

// Opens a name in the folder, refusing any symbolic link on its way (ELOOP)
// rather than following it.
int OpenWithoutLinks(int base, const QByteArray& name, int flags) {
    if (g_noOpenat2.load(std::memory_order_relaxed)) return -1;
    struct open_how how {};
    how.flags = static_cast<unsigned>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long descriptor = ::syscall(SYS_openat2, base, name.constData(), &how, sizeof how);
    if (descriptor < 0 && errno == ENOSYS) g_noOpenat2.store(true, std::memory_order_relaxed);
    return static_cast<int>(descriptor);
}

}  // namespace

bool FileState::Matches(const QByteArray& target, const struct stat& status) const {
    // The change time moves with every write, truncation, rename or change
    // of mode, owner or links, by anyone: with the size and the modification
    // time it tells a file that nobody touched since.
    return Known && target == Target && SameFile(status, Status) && status.st_size == Status.st_size &&
           SameTime(status.st_mtim, Status.st_mtim) && SameTime(status.st_ctim, Status.st_ctim);
}

FileAppend::FileAppend(const QString& path, WhenLocked whenLocked)
    : place_{AT_FDCWD, QString()}, name_(NativePath(FullPath(path))) {
    OpenWithTries(whenLocked);
}

FileAppend::FileAppend(const FolderPlace& place, const QByteArray& name, WhenLocked whenLocked,
                       const FileState* last, bool makeFolder)
    : place_(place), name_(name), makeFolder_(makeFolder) {
    if (last && OpenAsLeft(*last)) return;
    OpenWithTries(whenLocked);
}

bool FileAppend::OpenAsLeft(const FileState& last) {
    if (!last.Known || last.Target != name_) return false;
    // One descriptor reads, writes and holds the lock: a file opened for
    // writing is one we may write.
    writing_.Reset(OpenWithoutLinks(place_.Descriptor, name_,
                                    O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!writing_.IsOpen()) return false;
    // The status is taken under the lock. Unchanged since the last append,
    // with its change time, it also tells that nobody renamed the file away
    // or over since (that changes the change time of the file it left), so
    // the name still stands for this file. Anything else, a lock another
    // holder has included, goes the careful way, which says what it is.
    if (LockFile(writing_.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(writing_.Get(), &status_) != 0 ||
        !last.Matches(name_, status_)) {
        writing_.Reset();
        return false;
    }
    targetBase_ = place_.Descriptor;
    target_ = name_;
    return true;
}

void FileAppend::OpenWithTries(WhenLocked whenLocked) {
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
    throw EFCreateError(Path(), SystemErrorDescription(EAGAIN));
}

bool FileAppend::TakeLock(int descriptor, WhenLocked whenLocked) const {
    const int error = LockFile(descriptor, LOCK_EX | LOCK_NB);
    if (error == 0) return true;
    if (error != EWOULDBLOCK) throw EFCreateError(Path(), SystemErrorDescription(error));
    if (whenLocked == WhenLocked::Report) return false;
    // Which kind of holder it is decides the error: a shared lock we could
    // share is a reader's. The lock taken to learn it goes with the file.
    if (LockFile(descriptor, LOCK_SH | LOCK_NB) != 0)
        throw EFOpenError(Path(), SystemErrorDescription(error));
    throw EFCreateError(Path(), SystemErrorDescription(error));
}

// One try at the file the name stands for now.
FileAppend::Opening FileAppend::Open(WhenLocked whenLocked) {
    const auto openError = [&](int error) { return EFOpenError(Path(), SystemErrorDescription(error)); };
    const auto createError = [&](int error) { return EFCreateError(Path(), SystemErrorDescription(error)); };
    reading_.Reset();
    writing_.Reset();
    created_ = false;

    // A symbolic link stays, and the file it leads to is appended to, as a
    // replace would write it; a link it would refuse to follow is refused.
    if (const int error = FollowLinksAt(place_.Descriptor, name_, targetBase_, target_))
        throw createError(error);
    const char* const target = target_.constData();
    const auto named = [&](struct stat& status) {
        return ::fstatat(targetBase_, target, &status, AT_SYMLINK_NOFOLLOW) == 0;
    };

    // Non-blocking, so that a FIFO of that name cannot hold the thread.
    reading_.Reset(::openat(targetBase_, target, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!reading_.IsOpen()) {
        // No file of that name, perhaps no folder: it is made (or fails to be).
        if (errno != ENOENT && errno != ENOTDIR) throw openError(errno);
        constexpr int kCreate = O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
        writing_.Reset(::openat(targetBase_, target, kCreate, 0666));
        // The log folder, where no link stands for it, is made in the place
        // it belongs to and nowhere else: in a held folder that was deleted
        // it cannot be, and nothing is made under the folder's old name.
        if (!writing_.IsOpen() && errno == ENOENT && makeFolder_ && target_ == name_ && name_.contains('/')) {
            if (::mkdirat(targetBase_, FolderOf(target_).constData(), 0777) == 0 || errno == EEXIST)
                writing_.Reset(::openat(targetBase_, target, kCreate, 0666));
            else
                errno = ENOENT;
        }
        if (!writing_.IsOpen()) {
            if (errno == EEXIST) return Opening::Replaced;  // another writer made it first
            throw createError(errno);
        }
        created_ = true;
        // Another writer may lock the new file before this append does; the
        // empty file stays theirs.
        if (!TakeLock(writing_.Get(), whenLocked)) return Opening::Locked;
        struct stat now {};
        if (::fstat(writing_.Get(), &status_) != 0) throw createError(errno);
        return named(now) && SameFile(status_, now) ? Opening::Done : Opening::Replaced;
    }

    // A writer's lock keeps the append from reading, a reader's from writing.
    // What the file is and holds is taken under the lock.
    if (!TakeLock(reading_.Get(), whenLocked)) return Opening::Locked;
    if (::fstat(reading_.Get(), &status_) != 0) throw openError(errno);
    if (S_ISDIR(status_.st_mode)) throw createError(EISDIR);
    if (!S_ISREG(status_.st_mode)) throw openError(EINVAL);
    struct stat now {};
    if (!named(now) || !SameFile(status_, now)) return Opening::Replaced;

    // A file we may not write is not replaced behind its owner's back,
    // although the folder would allow the rename.
    writing_.Reset(
        ::openat(targetBase_, target, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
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
        if (errno != EINTR) throw EFOpenError(Path(), SystemErrorDescription(errno));
    }
}

void FileAppend::Rewind() {
    if (reading_.IsOpen() && ::lseek(reading_.Get(), 0, SEEK_SET) != 0)
        throw EFOpenError(Path(), SystemErrorDescription(errno));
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
            ::unlinkat(targetBase_, target_.constData(), 0);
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
    if (created_) SyncFolderOf(targetBase_, target_);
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
    const struct stat replaced = ReplaceFileWith(place_, name_, write, writing_.Get());
    // The replace found the same target through the same links.
    return {target_, replaced, replaced.st_ino != 0};
}

}  // namespace kestova
