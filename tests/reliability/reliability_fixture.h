// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the reliability tests share besides the window (tests/support/window_fixture.h).

#include "tests/support/window_fixture.h"

#include <unistd.h>
#include <QFile>
#include <QList>

namespace kestova::test {

// Resident memory of this process in bytes.
inline qint64 ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // statm counts pages, whose size is the kernel's (64 KiB on many arm64 ones).
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

// Anonymous resident memory of this process in bytes (RssAnon: the heap and
// the threads' stacks, not the mapped files), as the allocator holds it,
// freed blocks it keeps included; -1 when the kernel does not say.
inline qint64 AnonymousResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

}  // namespace kestova::test
