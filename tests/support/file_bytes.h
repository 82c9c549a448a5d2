// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reading and writing test files byte for byte, without the code under test.

#include <sys/types.h>
#include <QByteArray>
#include <QString>

namespace kestova::test {

// Writes the bytes as they stand; fails the test when it cannot.
void WriteBytes(const QString& path, const QByteArray& bytes);
// The file's bytes; empty when it cannot be read.
QByteArray ReadBytes(const QString& path);
// The file's inode number, 0 when it does not exist: an append keeps it, an
// atomic replacement changes it.
ino_t InodeOf(const QString& path);

}  // namespace kestova::test
