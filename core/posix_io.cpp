/*
 * Converts Qt paths for system calls and runs writes and locks on a caller's descriptor, returning
 * 0 or the errno value.
 */
#include "core/posix_io.h"

#include <sys/file.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace kestova {

QString FullPath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

QByteArray NativePath(const QString& path) {
    return QFile::encodeName(path);
}

int WriteAll(int descriptor, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // No errno comes with a zero count, so this code ends a loop that might otherwise spin.
        if (written == 0) return ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}

int LockFile(int descriptor, int operation) {
    // With LOCK_NB in the operation, a lock held elsewhere returns EWOULDBLOCK at once.
    while (::flock(descriptor, operation) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace kestova
