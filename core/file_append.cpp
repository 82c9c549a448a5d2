#include "core/file_append.h"

#include "core/errors.h"
#include "core/file_descriptor.h"
#include "core/posix_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kestova {

bool AppendToFile(const QString& path, qint64 expectedLength, const QByteArray& bytes) {
    const QString full = FullPath(path);
    const auto createError = [&](int error) { return EFCreateError(full, SystemErrorDescription(error)); };

    FileDescriptor file(
        ::open(NativePath(full).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.IsOpen()) throw createError(errno);
    if (const int error = LockFile(file.Get(), LOCK_EX | LOCK_NB)) throw createError(error);

    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) throw createError(errno);
    if (!S_ISREG(status.st_mode) || status.st_size != expectedLength) return false;

    const auto undo = [&] {
        // Cutting back needs no new blocks, so it works on a full disk too.
        while (::ftruncate(file.Get(), expectedLength) != 0 && errno == EINTR) {
        }
    };
    if (WriteAll(file.Get(), bytes) != 0) {
        undo();
        throw EWriteError();
    }
    if (::fdatasync(file.Get()) != 0) {
        undo();
        throw EWriteError();
    }
    // The bytes are on disk now: a failing close() could tell nothing more
    // about them, and reporting it would call a logged line lost. The
    // descriptor closes on the way out.
    return true;
}

}  // namespace kestova
