// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>

namespace kestova::test {

// Each function goes by the path afresh and keeps nothing between calls, so a read or an inode
// shows the file as it is now. The ASSERT macros return only from WriteBytes itself: the calling
// test runs on after a failed write.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

ino_t InodeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_ino;
}

}  // namespace kestova::test
