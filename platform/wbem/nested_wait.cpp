/*
 * Waits for a descriptor to become readable, up to a deadline, in one of two ways chosen by the
 * calling thread. On the application's thread a local event loop runs with a socket notifier and a
 * timer; elsewhere poll() is called in a loop. Both leave the verdict to the caller's callback,
 * which may be called several times before it ends the wait. A loop that ends without an outcome
 * hands over to poll() with the same deadline.
 */
#include "platform/wbem/nested_wait.h"

#include <poll.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <optional>

namespace kestova::wbem {

namespace {

enum class LoopWait { Answered, TimedOut, Interrupted };

LoopWait WaitInEventLoop(int descriptor, WaitClock::time_point deadline,
                         const std::function<bool()>& onReadable) {
    std::optional<LoopWait> outcome;
    QEventLoop loop;
    QSocketNotifier notifier(descriptor, QSocketNotifier::Read);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // The first outcome wins: both handlers test it before calling this, because events can still
    // be delivered here between exit() and the return of exec().
    const auto end = [&](LoopWait how) {
        outcome = how;
        notifier.setEnabled(false);
        timer.stop();
        loop.exit();
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        if (!outcome && onReadable()) end(LoopWait::Answered);
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (!outcome) end(LoopWait::TimedOut);
    });
    // The notifier is level-triggered: what arrived before it existed wakes it too.
    timer.start(MillisecondsLeft(deadline));
    loop.exec();
    // Only the application's quitting ends the loop without an outcome.
    return outcome.value_or(LoopWait::Interrupted);
}

bool WaitWithPoll(int descriptor, WaitClock::time_point deadline, const std::function<bool()>& onReadable) {
    for (;;) {
        // Recomputed each round, so a signal or a wake-up that onReadable turns down shortens the
        // next poll() rather than restarting the full wait.
        const int left = MillisecondsLeft(deadline);
        if (left == 0) return false;
        pollfd watch{descriptor, POLLIN, 0};
        const int ready = ::poll(&watch, 1, left);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && onReadable()) return true;
    }
}

bool OnApplicationThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && application->thread() == QThread::currentThread();
}

}  // namespace

int MillisecondsLeft(WaitClock::time_point deadline) {
    const auto left = deadline - WaitClock::now();
    if (left <= WaitClock::duration::zero()) return 0;
    // With 0.4 ms left, truncation would give 0 and read as expired; ceil gives 1.
    return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool WaitReadable(int descriptor, WaitClock::time_point deadline, const std::function<bool()>& onReadable) {
    if (MillisecondsLeft(deadline) == 0) return false;
    if (OnApplicationThread()) {
        switch (WaitInEventLoop(descriptor, deadline, onReadable)) {
            case LoopWait::Answered:
                return true;
            case LoopWait::TimedOut:
                return false;
            case LoopWait::Interrupted:
                break;
        }
    }
    return WaitWithPoll(descriptor, deadline, onReadable);
}

}  // namespace kestova::wbem
