#include "core/file_append.h"

#include "core/errors.h"
#include "core/file_replace.h"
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

FileAppend::FileAppend(const QString& path) : path_(FullPath(path)) {
    for (int opening = 0; opening < kMostOpenings; ++opening)
        if (Open()) return;
    throw EFCreateError(path_, SystemErrorDescription(EAGAIN));
}

// One try: false when the name came to stand for another file meanwhile.
bool FileAppend::Open() {
    const auto openError = [&](int error) { return EFOpenError(path_, SystemErrorDescription(error)); };
    const auto createError = [&](int error) { return EFCreateError(path_, SystemErrorDescription(error)); };
    reading_.Reset();
    writing_.Reset();
    created_ = false;
    bytes_.clear();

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
            if (errno == EEXIST) return false;  // another writer made it first
            throw createError(errno);
        }
        created_ = true;
        if (const int error = LockFile(writing_.Get(), LOCK_EX | LOCK_NB)) throw createError(error);
        struct stat opened {
        }, named{};
        if (::fstat(writing_.Get(), &opened) != 0) throw createError(errno);
        return ::lstat(target, &named) == 0 && SameFile(opened, named);
    }

    struct stat opened {};
    if (::fstat(reading_.Get(), &opened) != 0) throw openError(errno);
    if (S_ISDIR(opened.st_mode)) throw createError(EISDIR);
    if (!S_ISREG(opened.st_mode)) throw openError(EINVAL);
    // A writer's lock keeps the append from reading, a reader's from writing.
    if (const int error = LockFile(reading_.Get(), LOCK_SH | LOCK_NB)) throw openError(error);
    if (const int error = LockFile(reading_.Get(), LOCK_EX | LOCK_NB)) throw createError(error);
    struct stat named {};
    if (::lstat(target, &named) != 0 || !SameFile(opened, named)) return false;

    if (const int error = ReadToEnd(reading_.Get(), static_cast<qsizetype>(opened.st_size), bytes_))
        throw openError(error);
    // A file we may not write is not replaced behind its owner's back,
    // although the folder would allow the rename.
    writing_.Reset(::open(target, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!writing_.IsOpen()) throw createError(errno);
    struct stat writable {};
    if (::fstat(writing_.Get(), &writable) != 0) throw createError(errno);
    return SameFile(opened, writable);
}

void FileAppend::Extend(const QByteArray& bytes) {
    const auto undo = [&] {
        if (created_) {
            ::unlink(target_.constData());
            return;
        }
        // Cutting back needs no new blocks, so it works on a full disk too.
        while (::ftruncate(writing_.Get(), bytes_.size()) != 0 && errno == EINTR) {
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
}

void FileAppend::Replace(const QByteArray& bytes) {
    ReplaceFile(path_, bytes, writing_.Get());
}

}  // namespace kestova
