// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/io/file_replace.h"
#include "core/errors.h"
#include "core/io/file_descriptor.h"
#include "core/io/link_target.h"
#include "core/io/posix_io.h"
#include "core/io/replace_temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <optional>

namespace kestova {

namespace {

// The new content, written to a file that has no name yet (O_TMPFILE) where
// the file system allows it, so that a crash leaves nothing behind; otherwise
// to a named temporary file that is removed on failure. The file stays
// locked until it has been renamed or removed: a later replace takes a
// temporary file that nobody holds locked for one a killed writer left.
class PendingFile {
public:
    PendingFile(int base, const QByteArray& folder, const QByteArray& name)
        : base_(base), folder_(folder), name_(name) {}
    ~PendingFile() {
        if (!linkedName_.isEmpty()) ::unlinkat(base_, linkedName_.constData(), 0);
    }

    // Returns 0 or errno.
    int Create(mode_t mode) {
        file_.Reset(::openat(base_, folder_.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file_.IsOpen()) return HoldLock(LOCK_EX);
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = TemporaryNameBeside(folder_, name_);
            file_.Reset(
                ::openat(base_, candidate.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode));
            if (!file_.IsOpen()) {
                if (errno != EEXIST) return errno;
                continue;
            }
            // Until the lock is ours, another replace may take the new file
            // for a leftover and remove it: then try another name.
            const int error = HoldLock(LOCK_EX | LOCK_NB);
            struct stat status {};
            if (error == 0 && ::fstat(file_.Get(), &status) == 0 && status.st_nlink > 0) {
                linkedName_ = candidate;
                return 0;
            }
            if (error != 0 && error != EWOULDBLOCK) return error;
        }
        return EEXIST;
    }

    int Descriptor() const { return file_.Get(); }

    // Gives an unnamed file its temporary name. Returns 0 or errno.
    int Name() {
        if (!linkedName_.isEmpty()) return 0;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file_.Get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = TemporaryNameBeside(folder_, name_);
            if (::linkat(AT_FDCWD, self.constData(), base_, candidate.constData(), AT_SYMLINK_FOLLOW) == 0) {
                linkedName_ = candidate;
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    // Closes the descriptor that wrote the content, for the error that only
    // close() may report; the lock stays held through its duplicate.
    int Close() { return file_.Close(); }

    // Returns 0 or errno; on success the temporary name is gone, the file's
    // status as it now stands under its new name is in `status`, and the lock
    // released.
    int RenameOver(const QByteArray& target, struct stat& status) {
        if (::renameat(base_, linkedName_.constData(), base_, target.constData()) != 0) return errno;
        linkedName_.clear();
        // Still under the lock, so no careful writer has changed it since.
        if (::fstat(lock_.Get(), &status) != 0) status = {};
        lock_.Reset();
        return 0;
    }

private:
    // Locks the file through a duplicate descriptor, which keeps the lock
    // when the writing descriptor is closed. Returns 0 or errno.
    int HoldLock(int operation) {
        lock_.Reset(::fcntl(file_.Get(), F_DUPFD_CLOEXEC, 0));
        if (!lock_.IsOpen()) return errno;
        return LockFile(lock_.Get(), operation);
    }

    int base_;
    QByteArray folder_;
    QByteArray name_;
    FileDescriptor file_;
    FileDescriptor lock_;
    QByteArray linkedName_;
};

// Where a replace writes: the file that the path leads to through symbolic
// links, split into its folder and its name.
struct ReplaceTarget {
    int Base = AT_FDCWD;  // what Path and Folder are relative to
    QByteArray Path;
    QByteArray Folder;
    QByteArray Name;
};

// Returns 0 or errno.
int FindTarget(const FolderPlace& place, const QByteArray& name, ReplaceTarget& target) {
    if (const int error = FollowLinksAt(place.Descriptor, name, target.Base, target.Path)) return error;
    const qsizetype slash = target.Path.lastIndexOf('/');
    target.Folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.Path.left(slash);
    target.Name = target.Path.mid(slash + 1);
    // A link whose text ends in "/", "." or ".." names a folder.
    if (target.Name.isEmpty() || target.Name == "." || target.Name == "..") return EISDIR;
    return 0;
}

// Makes the rename durable. Its failure is not reported: the file is
// replaced already and every reader sees the new content, so no error kind
// fits (each would tell the caller that the file was not written, an
// appended line not logged). Only a power cut before the next sync of the
// folder, which the next replace in it makes, could still undo the rename.
// Some file systems cannot sync a folder at all (EINVAL).
void SyncFolder(int base, const QByteArray& folder) {
    const FileDescriptor directory(::openat(base, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.IsOpen()) ::fsync(directory.Get());
}

}  // namespace

struct stat ReplaceFileWith(const QString& path, const ContentWriter& write, int heldOld) {
    return ReplaceFileWith(FolderPlace{}, NativePath(FullPath(path)), write, heldOld);
}

struct stat ReplaceFileWith(const FolderPlace& place, const QByteArray& name, const ContentWriter& write,
                            int heldOld) {
    const auto createError = [&](int error) {
        return EFCreateError(PathIn(place, name), SystemErrorDescription(error));
    };

    // A symbolic link stays: the file it leads to is replaced, in its own
    // folder, as though it had been named.
    ReplaceTarget target;
    if (const int error = FindTarget(place, name, target)) throw createError(error);

    // The old file stays locked while the new one is written, so nobody reads
    // or writes it in between; readers that open it after the rename see the
    // new file whole.
    FileDescriptor old;
    struct stat status {};
    // A new file gets what open() makes of 0666: the umask, or the folder's
    // default access list, applies. (The umask is never read: reading it
    // means setting it, for every thread of the process at once.)
    std::optional<mode_t> oldMode;
    if (::fstatat(target.Base, target.Path.constData(), &status, 0) == 0) {
        if (S_ISDIR(status.st_mode)) throw createError(EISDIR);
        // Opened for writing (without truncating it): a file we may not write
        // is not replaced behind its owner's back, although the folder would
        // allow the rename. Not through a link that appeared since the links
        // were followed.
        if (heldOld < 0) {
            old.Reset(::openat(target.Base, target.Path.constData(),
                               O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
            if (!old.IsOpen()) throw createError(errno);
            if (const int error = LockFile(old.Get(), LOCK_EX | LOCK_NB)) throw createError(error);
        }
        oldMode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw createError(errno);
    }

    PendingFile pending(target.Base, target.Folder, target.Name);
    if (const int error = pending.Create(oldMode.value_or(0666))) throw createError(error);
    // Keep the old file's permissions (open() applied the umask to them).
    if (oldMode && ::fchmod(pending.Descriptor(), *oldMode) != 0) throw createError(errno);
    if (write(pending.Descriptor()) != 0) throw EWriteError();
    // The content and its length on disk before the new file takes the old
    // one's name; the folder's sync below makes the rest durable.
    if (::fdatasync(pending.Descriptor()) != 0) throw EWriteError();
    if (const int error = pending.Name()) throw createError(error);
    if (pending.Close() != 0) throw EWriteError();
    struct stat replaced {};
    if (const int error = pending.RenameOver(target.Path, replaced)) throw createError(error);

    // The file is replaced; nothing after this point is a failure of the
    // replace.
    RemoveStaleTemporaries(target.Base, target.Folder, target.Name);
    SyncFolder(target.Base, target.Folder);
    return replaced;
}

void ReplaceFile(const QString& path, const QByteArray& bytes, int heldOld) {
    ReplaceFileWith(
        path, [&](int descriptor) { return WriteAll(descriptor, bytes); }, heldOld);
}

void ReplaceFile(const FolderPlace& place, const QByteArray& name, const QByteArray& bytes) {
    ReplaceFileWith(place, name, [&](int descriptor) { return WriteAll(descriptor, bytes); });
}

}  // namespace kestova
