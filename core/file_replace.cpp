#include "core/file_replace.h"
#include "core/errors.h"
#include "core/file_descriptor.h"
#include "core/posix_io.h"
#include "core/text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

namespace kestova {

namespace {

// A name beside the target for the moment between giving the new content a
// name and renaming it over the target.
QByteArray TemporaryName(const QByteArray& folder, const QByteArray& name) {
    const quint64 token = QRandomGenerator::global()->generate64();
    return folder + "/." + name + "." + QByteArray::number(token, 36) + ".tmp";
}

int CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<int>(mask);
}

// The new content, written to a file that has no name yet (O_TMPFILE) where
// the file system allows it, so that a crash leaves nothing behind; otherwise
// to a named temporary file that is removed on failure.
class PendingFile {
public:
    PendingFile(const QByteArray& folder, const QByteArray& name) : folder_(folder), name_(name) {}
    ~PendingFile() {
        if (!linkedName_.isEmpty()) ::unlink(linkedName_.constData());
    }

    // Returns 0 or errno.
    int Create(mode_t mode) {
        file_.Reset(::open(folder_.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file_.IsOpen()) return 0;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = TemporaryName(folder_, name_);
            file_.Reset(::open(candidate.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode));
            if (file_.IsOpen()) {
                linkedName_ = candidate;
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    int Descriptor() const { return file_.Get(); }

    // Gives an unnamed file its temporary name. Returns 0 or errno.
    int Name() {
        if (!linkedName_.isEmpty()) return 0;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file_.Get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = TemporaryName(folder_, name_);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) ==
                0) {
                linkedName_ = candidate;
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    int Close() { return file_.Close(); }

    // Returns 0 or errno; on success the temporary name is gone.
    int RenameOver(const QByteArray& target) {
        if (::rename(linkedName_.constData(), target.constData()) != 0) return errno;
        linkedName_.clear();
        return 0;
    }

private:
    QByteArray folder_;
    QByteArray name_;
    FileDescriptor file_;
    QByteArray linkedName_;
};

}  // namespace

void ReplaceFile(const QString& path, const QByteArray& bytes) {
    const QString full = FullPath(path);
    const QFileInfo info(full);
    const QByteArray target = NativePath(full);
    const QByteArray folder = NativePath(info.absolutePath());
    const QByteArray name = NativePath(info.fileName());
    const auto createError = [&](int error) { return EFCreateError(full, SystemErrorDescription(error)); };

    // The old file stays locked while the new one is written, so nobody reads
    // or writes it in between; readers that open it after the rename see the
    // new file whole.
    FileDescriptor old;
    struct stat status {};
    mode_t mode = static_cast<mode_t>(0666 & ~CurrentUmask());
    if (::stat(target.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) throw createError(EISDIR);
        // Opened for writing (without truncating it): a file we may not write
        // is not replaced behind its owner's back, although the folder would
        // allow the rename.
        old.Reset(::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!old.IsOpen()) throw createError(errno);
        if (const int error = LockFile(old.Get(), LOCK_EX | LOCK_NB)) throw createError(error);
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw createError(errno);
    }

    PendingFile pending(folder, name);
    if (const int error = pending.Create(mode)) throw createError(error);
    // Keep the old file's permissions (open() applied the umask to them).
    if (::fchmod(pending.Descriptor(), mode) != 0) throw createError(errno);
    if (WriteAll(pending.Descriptor(), bytes) != 0) throw EWriteError();
    if (::fsync(pending.Descriptor()) != 0) throw EWriteError();
    if (const int error = pending.Name()) throw createError(error);
    if (pending.Close() != 0) throw EWriteError();
    if (const int error = pending.RenameOver(target)) throw createError(error);

    // Make the rename itself durable. Some file systems cannot sync a
    // folder (EINVAL); the file is in place all the same.
    FileDescriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.IsOpen() && ::fsync(directory.Get()) != 0 && errno != EINVAL) throw EWriteError();
}

}  // namespace kestova
