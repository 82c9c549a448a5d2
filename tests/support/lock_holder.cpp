// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <csignal>

namespace kestova::test {

// Forks a child that takes the lock and reports with one byte through a pipe, while the
// constructor blocks on that byte, so a test goes on only once the lock is held or has failed.
// LetGo kills and reaps the child.
LockHolder::LockHolder(const QString& path, int operation, std::chrono::milliseconds holdFor) {
    // The child of a threaded process calls only what is safe after fork.
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    if (::pipe(ready) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
        ::close(ready[0]);
        const int file = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (file < 0 || ::flock(file, operation) != 0 || ::write(ready[1], "x", 1) != 1) ::_exit(2);
        ::usleep(useconds_t(holdFor.count() * 1000));
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent's write end is closed by now, so a child that exits without its byte gives end of
    // file here instead of an endless wait.
    holding_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
}

void LockHolder::LetGo() {
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    // Makes a second call, such as the destructor's, return at once.
    child_ = -1;
    holding_ = false;
}

}  // namespace kestova::test
