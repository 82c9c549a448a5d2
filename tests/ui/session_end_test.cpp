// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/session_end.h"

#include "core/errors.h"
#include "ui/error_box.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// What a child with a watcher did: how often onEnd ran, what its error
// boxes said, and how it ended.
struct ChildOutcome {
    int endsRun = 0;
    std::string errorBoxes;
    std::string standardError;
    bool exitedNormally = false;
    int exitCode = -1;
};

// How the child's onEnd ends.
enum class OnEnd { Succeeds, Throws, ThrowsAndTheBoxStaysOpen };

// Forks a child that runs the application's loop with a watcher whose onEnd
// writes one byte to a pipe (and throws when asked to; the error box's text
// then goes to another pipe, and the box stays open in a loop of its own
// when asked to). Once the child's loop runs, the parent sends it the given
// signals (toSend), the ones of afterTheBox once the box is open.
ChildOutcome RunChild(std::initializer_list<int> toSend, OnEnd how = OnEnd::Succeeds,
                      std::initializer_list<int> afterTheBox = {}) {
    const bool onEndThrows = how != OnEnd::Succeeds;
    int ready[2], ends[2], boxes[2], errors[2];
    if (pipe(ready) != 0 || pipe(ends) != 0 || pipe(boxes) != 0 || pipe(errors) != 0)
        ADD_FAILURE() << "no pipe";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(ends[0]);
        close(boxes[0]);
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        kestova::SetErrorBoxPresenter([&](const QString& text) {
            const QByteArray bytes = text.toUtf8() + '\n';
            [[maybe_unused]] auto written = write(boxes[1], bytes.constData(), bytes.size());
            // As the real box: a nested loop until the box is closed.
            if (how == OnEnd::ThrowsAndTheBoxStaysOpen) QEventLoop().exec();
        });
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
    close(boxes[1]);
    close(errors[1]);
    ChildOutcome outcome;
    pollfd readyPoll{ready[0], POLLIN, 0};
    if (poll(&readyPoll, 1, 10000) == 1) {
        char byte;
        [[maybe_unused]] auto got = read(ready[0], &byte, 1);
        for (int signal : toSend) kill(child, signal);
        if (afterTheBox.size() > 0) {
            pollfd boxPoll{boxes[0], POLLIN, 0};
            if (poll(&boxPoll, 1, 10000) != 1) ADD_FAILURE() << "no error box in the child";
            for (int signal : afterTheBox) kill(child, signal);
        }
    } else {
        ADD_FAILURE() << "the child's event loop did not start";
        kill(child, SIGKILL);
    }
    // A child that does not end by itself is held by something: it fails
    // the case instead of holding the suite.
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 1000) {
            ADD_FAILURE() << "the child did not end within 10 s";
            kill(child, SIGKILL);
        }
        usleep(10000);
    }
    char bytes[8];
    for (ssize_t got; (got = read(ends[0], bytes, sizeof bytes)) > 0;) outcome.endsRun += int(got);
    for (ssize_t got; (got = read(boxes[0], bytes, sizeof bytes)) > 0;) outcome.errorBoxes.append(bytes, got);
    for (ssize_t got; (got = read(errors[0], bytes, sizeof bytes)) > 0;)
        outcome.standardError.append(bytes, got);
    close(ready[0]);
    close(ends[0]);
    close(boxes[0]);
    close(errors[0]);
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

// Nobody may be there at a signal: a failure opens no box that would hold
// the process until somebody closes it. It goes to standard error, and the
// process ends at once with 0.
TEST(SessionEndWatcherTest, AFailingOnEndOpensNoBoxAndEndsAtOnceWithZero) {
    for (int signal : {SIGTERM, SIGHUP}) {
        const ChildOutcome outcome = RunChild({signal}, OnEnd::ThrowsAndTheBoxStaysOpen);
        EXPECT_TRUE(outcome.exitedNormally) << strsignal(signal);
        EXPECT_EQ(outcome.exitCode, 0) << strsignal(signal);
        EXPECT_EQ(outcome.endsRun, 1) << strsignal(signal);
        EXPECT_EQ(outcome.errorBoxes, "") << strsignal(signal);
        EXPECT_NE(outcome.standardError.find("kestova: Stream write error\n"), std::string::npos)
            << outcome.standardError;
    }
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

// What comes before the exit() that ends a child.
enum class Before { Nothing, ASignal, TheWatcherIsGone };

// Forks a child that ends through exit(1) from inside the application's loop,
// as Qt's display connection does when the display goes away.
ChildOutcome ExitFromTheLoop(Before before, OnEnd how = OnEnd::Succeeds) {
    int ends[2], boxes[2];
    if (pipe(ends) != 0 || pipe(boxes) != 0) ADD_FAILURE() << "no pipe";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        close(boxes[0]);
        kestova::SetErrorBoxPresenter([&](const QString& text) {
            const QByteArray bytes = text.toUtf8() + '\n';
            [[maybe_unused]] auto written = write(boxes[1], bytes.constData(), bytes.size());
        });
        auto watcher = std::make_unique<SessionEndWatcher>([&] {
            const char byte = 'e';
            [[maybe_unused]] auto written = write(ends[1], &byte, 1);
            if (how != OnEnd::Succeeds) throw kestova::EWriteError();
        });
        if (before == Before::ASignal) {
            QTimer::singleShot(0, [] { std::raise(SIGTERM); });
            QCoreApplication::exec();
        }
        if (before == Before::TheWatcherIsGone) watcher.reset();
        QTimer::singleShot(0, [] { std::exit(1); });
        QCoreApplication::exec();
        _exit(3);
    }
    close(ends[1]);
    close(boxes[1]);
    int status = 0;
    waitpid(child, &status, 0);
    ChildOutcome outcome;
    char bytes[8];
    for (ssize_t got; (got = read(ends[0], bytes, sizeof bytes)) > 0;) outcome.endsRun += int(got);
    for (ssize_t got; (got = read(boxes[0], bytes, sizeof bytes)) > 0;) outcome.errorBoxes.append(bytes, got);
    close(ends[0]);
    close(boxes[0]);
    outcome.exitedNormally = WIFEXITED(status);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return outcome;
}

// An exit() while the watcher lives runs onEnd, once in all, and never with
// a box: the display it would show on may be gone.
TEST(SessionEndWatcherTest, AnExitWhileTheWatcherLivesRunsOnEndOnceWithoutABox) {
    const struct {
        const char* Name;
        Before before;
        OnEnd how;
        int endsRun;
        const char* errorBoxes;
    } cases[] = {
        {"exit alone", Before::Nothing, OnEnd::Succeeds, 1, ""},
        {"a failing onEnd", Before::Nothing, OnEnd::Throws, 1, ""},
        {"exit after a signal ran onEnd", Before::ASignal, OnEnd::Succeeds, 1, ""},
        {"exit after the watcher is gone", Before::TheWatcherIsGone, OnEnd::Succeeds, 0, ""},
    };
    for (const auto& test : cases) {
        const ChildOutcome outcome = ExitFromTheLoop(test.before, test.how);
        EXPECT_EQ(outcome.exitCode, 1) << test.Name;
        EXPECT_EQ(outcome.endsRun, test.endsRun) << test.Name;
        EXPECT_EQ(outcome.errorBoxes, test.errorBoxes) << test.Name;
    }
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
