// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/session_end.h"

#include "ui/error_box.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace {

constexpr int kWatchedSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The self-pipe: the handler writes to [0], the event loop reads [1].
int selfPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(kWatchedSignals)];

// The watcher that exit() reaches, and the thread it lives on.
SessionEndWatcher* exitWatcher = nullptr;
std::thread::id exitWatcherThread;

// Async-signal-safe: one write, errno kept for the interrupted code.
void OnSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(selfPipe[0], &byte, 1);
    errno = savedErrno;
}

}  // namespace

SessionEndWatcher::SessionEndWatcher(std::function<void()> onEnd, QObject* parent)
    : QObject(parent), onEnd_(std::move(onEnd)) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, selfPipe) == 0) {
        // A full pipe must never block the handler; one byte is enough.
        fcntl(selfPipe[0], F_SETFL, fcntl(selfPipe[0], F_GETFL) | O_NONBLOCK);
        fcntl(selfPipe[1], F_SETFL, fcntl(selfPipe[1], F_GETFL) | O_NONBLOCK);
        notifier_ = new QSocketNotifier(selfPipe[1], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SessionEndWatcher::SignalArrived);

        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i)
            sigaction(kWatchedSignals[i], &action, &previousActions[i]);
    } else {
        kestova::ShowErrorBox(QStringLiteral("Signals will end the program without saving the notes: %1")
                                  .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // The session manager's end of session reaches us as a quit of the
    // application; so does a normal exit, after which onEnd has nothing new
    // to write but writes the same notes again.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SessionEndWatcher::End);

    // Qt's display connection ends the process with exit() when the display
    // goes away: no loop runs any more, only exit's handlers. One handler for
    // the process's life, since none can be taken back.
    static const bool registered = std::atexit(&SessionEndWatcher::ProcessExiting) == 0;
    if (registered) {
        exitWatcher = this;
        exitWatcherThread = std::this_thread::get_id();
    }
}

SessionEndWatcher::~SessionEndWatcher() {
    if (exitWatcher == this) exitWatcher = nullptr;
    if (!notifier_) return;
    for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i)
        sigaction(kWatchedSignals[i], &previousActions[i], nullptr);
    delete notifier_;
    close(selfPipe[0]);
    close(selfPipe[1]);
    selfPipe[0] = selfPipe[1] = -1;
}

void SessionEndWatcher::SignalArrived() {
    char bytes[16];
    while (read(selfPipe[1], bytes, sizeof bytes) > 0) {
    }
    End();
    // exit() leaves every running loop, a nested one (an open error box or
    // menu) included, without asking the window to close. A signal taken
    // before the main loop started is honoured once it does.
    QCoreApplication::exit(0);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void SessionEndWatcher::End() {
    if (ended_) return;
    ended_ = true;
    RunOnEnd();
}

void SessionEndWatcher::RunOnEnd() {
    if (!onEnd_) return;
    // Nobody may be there to close a box: a signal, the session's end and
    // a lost display end the program at once, and a failure goes to
    // standard error (onEnd leaves the notice for the next start).
    try {
        onEnd_();
    } catch (const kestova::Exception& error) {
        std::fprintf(stderr, "kestova: %s\n", qPrintable(error.Message()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestova: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "kestova: unknown error at the end\n");
    }
    std::fflush(stderr);
}

void SessionEndWatcher::ProcessExiting() {
    SessionEndWatcher* watcher = std::exchange(exitWatcher, nullptr);
    // exit() from another thread would race the user-interface thread, which
    // still runs; the watcher's thread is where onEnd may run.
    if (!watcher || std::this_thread::get_id() != exitWatcherThread) return;
    if (watcher->ended_) return;
    watcher->ended_ = true;
    watcher->RunOnEnd();
}
