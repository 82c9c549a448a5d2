// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/mounts.h"

#include "core/errors.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cerrno>

namespace kestova::test {

namespace {

// Makes real file-system faults through mounts. ScopedTmpfs mounts a small file system over its
// temporary folder, and Fill and Free use up and give back its space through one filler file.
// ScopedReadOnlyMount binds a folder over itself and bars writing. Both note whether the mount
// stands in mounted_, keep the reason when it does not, and undo only what they mounted.
constexpr const char* kFillerName = "filler";

QString Reason(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), SystemErrorDescription(error));
}

void UnmountFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    // A mount still in use refuses the plain unmount; the lazy one detaches it from the tree at
    // once and finishes when its last user is gone.
    if (::umount2(native.constData(), 0) != 0) ::umount2(native.constData(), MNT_DETACH);
}

}  // namespace

ScopedTmpfs::ScopedTmpfs(qint64 sizeBytes) {
    if (!folder_.isValid()) {
        skipReason_ = QStringLiteral("no temporary folder");
        return;
    }
    // A size of 65536 gives "size=65536,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("kestova-test", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        skipReason_ = Reason("cannot mount a tmpfs (needs root)", errno);
        return;
    }
    mounted_ = true;
}

// Runs before folder_ is destroyed, so the temporary folder is unmounted by the time it is
// removed.
ScopedTmpfs::~ScopedTmpfs() {
    if (mounted_) UnmountFolder(folder_.path());
}

void ScopedTmpfs::Fill() {
    const QByteArray path = QFile::encodeName(folder_.filePath(kFillerName));
    // Appending lets a repeated Fill go on from the filler's end.
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0) return;
    // Block by block first, then byte by byte into the last partial block.
    for (const size_t chunk : {size_t(4096), size_t(1)}) {
        const QByteArray bytes(static_cast<qsizetype>(chunk), 'f');
        // Ends on an error or a short write, either of which means the chunk no longer fits whole.
        while (::write(descriptor, bytes.constData(), chunk) == static_cast<ssize_t>(chunk)) {
        }
    }
    ::close(descriptor);
}

void ScopedTmpfs::Free() {
    QFile::remove(folder_.filePath(kFillerName));
}

ScopedReadOnlyMount::ScopedReadOnlyMount(const QString& folder) : folder_(folder) {
    const QByteArray native = QFile::encodeName(folder);
    // Two steps, because the kernel ignores the read-only flag on the first bind mount and takes
    // it only on a remount.
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
        skipReason_ = Reason("cannot bind-mount (needs root)", errno);
        return;
    }
    // Set before the remount, so that Unmount takes the bind mount away again if that fails.
    mounted_ = true;
    if (::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        skipReason_ = Reason("cannot remount read-only", errno);
        Unmount();
    }
}

ScopedReadOnlyMount::~ScopedReadOnlyMount() {
    Unmount();
}

void ScopedReadOnlyMount::Unmount() {
    if (!mounted_) return;
    UnmountFolder(folder_);
    // Keeps the destructor from unmounting a second time after an early call.
    mounted_ = false;
}

QStringList EntriesOf(const QString& folder) {
    // System also lists broken links, sockets and the like, which the other filters would leave
    // out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace kestova::test
