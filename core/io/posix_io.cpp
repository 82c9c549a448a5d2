// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/io/posix_io.h"

#include <sys/file.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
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
        if (written == 0) return ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}

int ReadToEnd(int descriptor, qsizetype sizeHint, QByteArray& bytes) {
    // Read straight into the array: one allocation and no copy on the way.
    // The byte beyond the size takes the read that finds the end; a file
    // found longer than its size said doubles the array, by 4 KiB at least.
    bytes = QByteArray(std::max<qsizetype>(sizeHint, 0) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(filled + std::max<qsizetype>(filled, 4096));
        const ssize_t count =
            ::read(descriptor, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return errno;
        }
        if (count == 0) break;
        filled += count;
    }
    if (filled == 0)
        bytes.clear();
    else
        bytes.resize(filled);
    return 0;
}

int LockFile(int descriptor, int operation) {
    while (::flock(descriptor, operation) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace kestova
