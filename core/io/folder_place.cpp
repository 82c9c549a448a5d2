// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/io/folder_place.h"

#include "core/io/link_target.h"
#include "core/io/posix_io.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

namespace kestova {

QString PathIn(const FolderPlace& place, const QByteArray& name) {
    if (place.Descriptor == AT_FDCWD) return QFile::decodeName(name);
    // Where the held folder is now: renamed, it is written under its new
    // name. A deleted one keeps the name it was opened by.
    QString folder = place.Path;
    QByteArray now(4096, Qt::Uninitialized);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(place.Descriptor);
    const ssize_t length = ::readlink(self.constData(), now.data(), static_cast<size_t>(now.size()));
    if (length > 0 && length < now.size()) {
        now.truncate(length);
        if (now.startsWith('/') && !now.endsWith(" (deleted)")) folder = QFile::decodeName(now);
    }
    return folder.endsWith(u'/') ? folder + QFile::decodeName(name) : folder + u'/' + QFile::decodeName(name);
}

int OpenHeldFolder(const QString& path) {
    QByteArray target;
    if (const int error = FollowLinks(NativePath(FullPath(path)), target)) {
        errno = error;
        return -1;
    }
    return ::open(target.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

bool HeldFolderDeleted(const FolderPlace& place) {
    struct stat status {};
    return place.Descriptor != AT_FDCWD && ::fstat(place.Descriptor, &status) == 0 && status.st_nlink == 0;
}

}  // namespace kestova
