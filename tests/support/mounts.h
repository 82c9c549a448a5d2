// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Real file-system faults for tests: a small tmpfs that can be filled up, and
// a folder made read-only by a bind mount. Both need root (CAP_SYS_ADMIN);
// without it they report why, and the test skips (under CI it fails:
// skip.h). Every mount is undone when its object goes out of scope, also
// when the test fails.

#include "tests/support/skip.h"

#include <QString>
#include <QTemporaryDir>

namespace kestova::test {

// A tmpfs of the given size on a fresh temporary folder.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(qint64 sizeBytes);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool IsMounted() const { return mounted_; }
    const QString& SkipReason() const { return skipReason_; }
    QString Path() const { return folder_.path(); }

    // Writes a filler file until the file system has no block left.
    void Fill();
    // Removes the filler: the disk is no longer full.
    void Free();

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString skipReason_;
};

// The folder bind-mounted over itself and remounted read-only.
class ScopedReadOnlyMount {
public:
    explicit ScopedReadOnlyMount(const QString& folder);
    ~ScopedReadOnlyMount();
    ScopedReadOnlyMount(const ScopedReadOnlyMount&) = delete;
    ScopedReadOnlyMount& operator=(const ScopedReadOnlyMount&) = delete;

    bool IsMounted() const { return mounted_; }
    const QString& SkipReason() const { return skipReason_; }
    // Undoes the mount early: the fault is gone.
    void Unmount();

private:
    QString folder_;
    bool mounted_ = false;
    QString skipReason_;
};

// Every file and folder name in a folder, hidden ones included: shows that
// no temporary file was left behind.
QStringList EntriesOf(const QString& folder);

}  // namespace kestova::test

#define KESTOVA_SKIP_UNLESS_MOUNTED(mount) \
    if (!(mount).IsMounted()) KESTOVA_SKIP((mount).SkipReason().toStdString())
