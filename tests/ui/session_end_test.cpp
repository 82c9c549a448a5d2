#include "ui/session_end.h"

#include "core/errors.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

// What a child with a watcher did: how often onEnd ran, and how it ended.
struct ChildOutcome {
    int endsRun = 0;
    bool exitedNormally = false;
    int exitCode = -1;
};

// Forks a child that runs the application's loop with a watcher whose onEnd
// writes one byte to a pipe (and throws when asked to). Once the child's
// loop runs, the parent sends it the given signals (toSend).
ChildOutcome RunChild(std::initializer_list<int> toSend, bool onEndThrows = false) {
    int ready[2], ends[2];
    if (pipe(ready) != 0 || pipe(ends) != 0) ADD_FAILURE() << "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(ends[0]);
        SessionEndWatcher watcher([&] {
            const char byte = 'e';
            [[maybe_unused]] auto written = write(ends[1], &byte, 1);
            if (onEndThrows) throw kestova::EWriteError();
        });
        QTimer::singleShot(0, [&] {
            const char byte = 'r';
            [[maybe_unused]] auto written = write(ready[1], &byte, 1);
        });
        // Without a signal the child would run on; the parent's bound ends it.
        _exit(QCoreApplication::exec() == 0 ? 0 : 3);
    }
    close(ready[1]);
    close(ends[1]);
    ChildOutcome outcome;
    pollfd readyPoll{ready[0], POLLIN, 0};
    if (poll(&readyPoll, 1, 10000) == 1) {
        char byte;
        [[maybe_unused]] auto got = read(ready[0], &byte, 1);
        for (int signal : toSend) kill(child, signal);
    } else {
        ADD_FAILURE() << "the child's event loop did not start";
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    char bytes[8];
    for (ssize_t got; (got = read(ends[0], bytes, sizeof bytes)) > 0;) outcome.endsRun += int(got);
    close(ready[0]);
    close(ends[0]);
    outcome.exitedNormally = WIFEXITED(status);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return outcome;
}

TEST(SessionEndWatcherTest, EachEndingSignalRunsOnEndOnceAndExitsWithZero) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        const ChildOutcome outcome = RunChild({signal});
        EXPECT_TRUE(outcome.exitedNormally) << strsignal(signal);
        EXPECT_EQ(outcome.exitCode, 0) << strsignal(signal);
        EXPECT_EQ(outcome.endsRun, 1) << strsignal(signal);
    }
}

TEST(SessionEndWatcherTest, SignalsInQuickSuccessionStillRunOnEndOnce) {
    const ChildOutcome outcome = RunChild({SIGTERM, SIGHUP, SIGTERM, SIGINT});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.endsRun, 1);
}

TEST(SessionEndWatcherTest, AFailingOnEndStillEndsTheProcessWithZero) {
    const ChildOutcome outcome = RunChild({SIGTERM}, /*onEndThrows=*/true);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.endsRun, 1);
}

// The end of the desktop session reaches the program as a quit of the
// application, which the watcher answers by running onEnd.
TEST(SessionEndWatcherTest, AQuitOfTheApplicationRunsOnEndOnce) {
    int endsRun = 0;
    {
        SessionEndWatcher watcher([&] { ++endsRun; });
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
    EXPECT_EQ(endsRun, 1);
}

// Once the watcher is gone, the signals' previous handling is back.
TEST(SessionEndWatcherTest, DestroyingTheWatcherRestoresThePreviousHandlers) {
    struct sigaction before = {}, after = {};
    sigaction(SIGHUP, nullptr, &before);
    {
        SessionEndWatcher watcher([] {});
    }
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

}  // namespace
