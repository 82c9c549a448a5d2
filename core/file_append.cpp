#include "core/file_append.h"

#include "core/errors.h"
#include "core/file_replace.h"
#include "core/posix_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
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

void SyncFolderOf(const QString& path) {
    FileDescriptor folder(
        ::open(NativePath(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder (EINVAL); the file is there all the same.
    if (folder.IsOpen() && ::fsync(folder.Get()) != 0 && errno != EINVAL) throw EWriteError();
}

}  // namespace

FileAppend::FileAppend(const QString& path) : path_(FullPath(path)) {
    for (int opening = 0; opening < kMostOpenings; ++opening)
        if (Open()) return;
    throw EFCreateError(path_, SystemErrorDescription(EAGAIN));
}

// One try: false when the name came to stand for another file meanwhile.
bool FileAppend::Open() {
    const QByteArray native = NativePath(path_);
    const auto openError = [&](int error) { return EFOpenError(path_, SystemErrorDescription(error)); };
    const auto createError = [&](int error) { return EFCreateError(path_, SystemErrorDescription(error)); };
    reading_.Reset();
    writing_.Reset();
    created_ = false;
    bytes_.clear();

    // Non-blocking, so that a FIFO of that name cannot hold the thread.
    reading_.Reset(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!reading_.IsOpen()) {
        // No file of that name, perhaps no folder: it is made (or fails to be).
        if (errno != ENOENT && errno != ENOTDIR) throw openError(errno);
        writing_.Reset(::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!writing_.IsOpen()) {
            if (errno == EEXIST) return false;  // another writer made it first
            throw createError(errno);
        }
        created_ = true;
        if (const int error = LockFile(writing_.Get(), LOCK_EX | LOCK_NB)) throw createError(error);
        struct stat opened {
        }, named{};
        if (::fstat(writing_.Get(), &opened) != 0) throw createError(errno);
        return ::stat(native.constData(), &named) == 0 && SameFile(opened, named);
    }

    struct stat opened {};
    if (::fstat(reading_.Get(), &opened) != 0) throw openError(errno);
    if (S_ISDIR(opened.st_mode)) throw createError(EISDIR);
    if (!S_ISREG(opened.st_mode)) throw openError(EINVAL);
    // A writer's lock keeps the append from reading, a reader's from writing.
    if (const int error = LockFile(reading_.Get(), LOCK_SH | LOCK_NB)) throw openError(error);
    if (const int error = LockFile(reading_.Get(), LOCK_EX | LOCK_NB)) throw createError(error);
    struct stat named {};
    if (::stat(native.constData(), &named) != 0 || !SameFile(opened, named)) return false;

    if (const int error = ReadToEnd(reading_.Get(), static_cast<qsizetype>(opened.st_size), bytes_))
        throw openError(error);
    // A file we may not write is not replaced behind its owner's back,
    // although the folder would allow the rename.
    writing_.Reset(::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!writing_.IsOpen()) throw createError(errno);
    struct stat writable {};
    if (::fstat(writing_.Get(), &writable) != 0) throw createError(errno);
    return SameFile(opened, writable);
}

void FileAppend::Extend(const QByteArray& bytes) {
    const auto undo = [&] {
        if (created_) {
            ::unlink(NativePath(path_).constData());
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
    if (writing_.Close() != 0) throw EWriteError();
    // A new file's name is made durable too.
    if (created_) SyncFolderOf(path_);
}

void FileAppend::Replace(const QByteArray& bytes) {
    ReplaceFile(path_, bytes, writing_.Get());
}

}  // namespace kestova
