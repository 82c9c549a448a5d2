// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Another process that holds a file locked for a while: a writer (an
// exclusive lock) or a reader (a shared one), as `flock FILE command` holds
// it. The holder takes the lock, says so through a pipe, keeps it for
// `holdFor` (or until it is let go or killed) and lets go by ending.

#include <sys/types.h>
#include <QString>
#include <chrono>

namespace kestova::test {

class LockHolder {
public:
    // `operation` is LOCK_EX or LOCK_SH; the file must exist.
    LockHolder(const QString& path, int operation, std::chrono::milliseconds holdFor);
    ~LockHolder() { LetGo(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether the lock was taken.
    bool Holding() const { return holding_; }
    // Ends the holder now, and with it its lock.
    void LetGo();

private:
    pid_t child_ = -1;
    bool holding_ = false;
};

}  // namespace kestova::test
