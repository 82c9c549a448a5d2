// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/instance/single_instance.h"

#include "platform/instance/hand_over_socket.h"
#include "tests/support/mounts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace {

using namespace std::chrono_literals;
using Outcome = SingleInstance::Outcome;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(runtime.isValid());
    }

    void TearDown() override {
        for (auto& process : others) {
            // Only a running process: the id of an ended one is 0, and
            // kill(0, ...) would reach the whole process group.
            if (process->state() != QProcess::Running) continue;
            ::kill(pid_t(process->processId()), SIGCONT);
            process->kill();
            process->waitForFinished();
        }
    }

    // Another copy on the folder; returns once it has printed its outcome,
    // serving this process's socket meanwhile.
    QProcess& StartOther(const QString& folder, int answerTimeMs = 5000, const QString& token = QString()) {
        others.push_back(std::make_unique<QProcess>());
        QProcess& process = *others.back();
        process.start(KESTOVA_INSTANCE_HOLDER,
                      {folder, runtime.path(), QString::number(answerTimeMs), token});
        EXPECT_TRUE(process.waitForStarted());
        while (!process.canReadLine() && process.state() == QProcess::Running) {
            QCoreApplication::processEvents();
            process.waitForReadyRead(10);
        }
        return process;
    }

    static QString OutcomeOf(QProcess& process) { return QString::fromLatin1(process.readLine()).trimmed(); }

    // Serves this process's socket until the other copy has ended; a copy
    // that never started fails here at once instead of at the time-out.
    static int ExitCodeOf(QProcess& process) {
        while (process.state() != QProcess::NotRunning) {
            if (!process.waitForFinished(10)) QCoreApplication::processEvents();
        }
        if (process.error() == QProcess::FailedToStart) {
            ADD_FAILURE() << "the other copy did not start: " << process.errorString().toStdString();
            return -1;
        }
        return process.exitCode();
    }

    QTemporaryDir files;
    QTemporaryDir runtime;
    std::vector<std::unique_ptr<QProcess>> others;
};

TEST_F(SingleInstanceTest, SecondStartOfTheSameFilesRestoresTheFirstAndEnds) {
    SingleInstance first(files.path(), runtime.path());
    int restores = 0;
    QObject::connect(&first, &SingleInstance::RestoreRequested, [&restores] { ++restores; });
    ASSERT_EQ(first.Start(), Outcome::First);
    first.Ready();
    EXPECT_TRUE(first.Problem().isEmpty()) << first.Problem().toStdString();
    // The lock is the folder's own: nothing is written into it.
    EXPECT_TRUE(QDir(files.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    QProcess& second = StartOther(files.path());
    EXPECT_EQ(OutcomeOf(second), "handed-over");
    EXPECT_EQ(ExitCodeOf(second), 0);
    EXPECT_EQ(restores, 1);

    // The same folder by another name is the same set of files.
    const QString link = runtime.filePath("link");
    ASSERT_TRUE(QFile::link(files.path(), link));
    QProcess& third = StartOther(link);
    EXPECT_EQ(OutcomeOf(third), "handed-over");
    EXPECT_EQ(ExitCodeOf(third), 0);
    EXPECT_EQ(restores, 2);
}

TEST_F(SingleInstanceTest, CopyInAnotherFolderRunsOnItsOwn) {
    SingleInstance first(files.path(), runtime.path());
    ASSERT_EQ(first.Start(), Outcome::First);
    first.Ready();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QProcess& other = StartOther(elsewhere.path());
    EXPECT_EQ(OutcomeOf(other), "first");
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_NE(SingleInstance::SocketPath(runtime.path(), files.path()),
              SingleInstance::SocketPath(runtime.path(), elsewhere.path()));
}

// The socket of a copy killed with SIGKILL stays behind, its lock does not;
// the next start takes the socket over, and a start after it finds it.
TEST_F(SingleInstanceTest, ACopyKilledWithItsSocketLeftBehindDoesNotBlock) {
    QProcess& killed = StartOther(files.path());
    ASSERT_EQ(OutcomeOf(killed), "first");
    killed.kill();
    killed.waitForFinished();
    ASSERT_TRUE(QFile::exists(SingleInstance::SocketPath(runtime.path(), files.path())));

    SingleInstance next(files.path(), runtime.path());
    int restores = 0;
    QObject::connect(&next, &SingleInstance::RestoreRequested, [&restores] { ++restores; });
    ASSERT_EQ(next.Start(1s), Outcome::First);
    next.Ready();
    QProcess& later = StartOther(files.path());
    EXPECT_EQ(OutcomeOf(later), "handed-over");
    EXPECT_EQ(ExitCodeOf(later), 0);
    EXPECT_EQ(restores, 1);
}

// Whatever is deleted in the folder while a copy runs, a second start still
// finds it.
TEST_F(SingleInstanceTest, EmptyingTheFolderDoesNotLetASecondCopyIn) {
    QProcess& running = StartOther(files.path());
    ASSERT_EQ(OutcomeOf(running), "first");
    QDir folder(files.path());
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        ASSERT_TRUE(QFile::remove(folder.filePath(name))) << name.toStdString();
    SingleInstance second(files.path(), runtime.path());
    EXPECT_EQ(second.Start(5s), Outcome::HandedOver) << second.Problem().toStdString();
}

// The token the desktop gave the second start is what the running copy gets
// to bring its window forward; one that cannot travel on the line as it is
// stays behind, and the restore comes all the same.
TEST_F(SingleInstanceTest, TheSecondStartsActivationTokenReachesTheRunningCopy) {
    SingleInstance first(files.path(), runtime.path());
    QStringList tokens;
    QObject::connect(&first, &SingleInstance::RestoreRequested,
                     [&tokens](const QString& token) { tokens << token; });
    ASSERT_EQ(first.Start(), Outcome::First);
    first.Ready();
    for (const QString& token :
         {QStringLiteral("kwin-1234_TIME9876"), QString(), QStringLiteral("dos partes")}) {
        QProcess& second = StartOther(files.path(), 5000, token);
        EXPECT_EQ(OutcomeOf(second), "handed-over") << token.toStdString();
        EXPECT_EQ(ExitCodeOf(second), 0) << token.toStdString();
    }
    EXPECT_EQ(tokens, QStringList({QStringLiteral("kwin-1234_TIME9876"), QString(), QString()}));
    // Only this user reaches the socket.
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(SingleInstance::SocketPath(runtime.path(), files.path())).constData(),
                     &status),
              0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(HandOverLineTest, OnlyARestoreRequestWithAtMostOneWordOfVisibleAsciiIsHeard) {
    using kestova::instance::ParseRestoreRequest;
    using kestova::instance::RestoreRequest;
    EXPECT_EQ(RestoreRequest(QString()), "restore\n");
    EXPECT_EQ(RestoreRequest(QStringLiteral("abc")), "restore abc\n");
    EXPECT_EQ(RestoreRequest(QStringLiteral("a\nrestored")), "restore\n");
    EXPECT_EQ(RestoreRequest(QStringLiteral("ñ")), "restore\n");
    EXPECT_EQ(RestoreRequest(QString(2000, u'x')), "restore\n");
    EXPECT_EQ(ParseRestoreRequest("restore"), QString());
    EXPECT_EQ(ParseRestoreRequest("restore abc"), QStringLiteral("abc"));
    EXPECT_EQ(ParseRestoreRequest("restore "), std::nullopt);
    EXPECT_EQ(ParseRestoreRequest("restore a b"), std::nullopt);
    EXPECT_EQ(ParseRestoreRequest("restored"), std::nullopt);
    EXPECT_EQ(ParseRestoreRequest("quit"), std::nullopt);
}

// A running copy held at its start-up (a box of its start waits to be
// closed) says so, and the second start tells that apart from a copy that
// does not answer at all.
TEST_F(SingleInstanceTest, ACopyStillStartingSaysItWaits) {
    SingleInstance first(files.path(), runtime.path());
    int restores = 0;
    QObject::connect(&first, &SingleInstance::RestoreRequested, [&restores] { ++restores; });
    ASSERT_EQ(first.Start(), Outcome::First);
    QProcess& second = StartOther(files.path(), 500);
    EXPECT_EQ(OutcomeOf(second), "waiting");
    EXPECT_EQ(ExitCodeOf(second), 1);
    // The start that gave up is owed nothing once the window is up.
    first.Ready();
    EXPECT_EQ(restores, 0);
}

// A request that comes while the first copy is still starting gets its answer
// only once the window is up, and brings that window back.
TEST_F(SingleInstanceTest, ARequestDuringStartUpIsAnsweredOnceTheWindowIsReady) {
    SingleInstance first(files.path(), runtime.path());
    int restores = 0;
    QObject::connect(&first, &SingleInstance::RestoreRequested, [&restores] { ++restores; });
    ASSERT_EQ(first.Start(), Outcome::First);
    QString token = QStringLiteral("none");
    QObject::connect(&first, &SingleInstance::RestoreRequested,
                     [&token](const QString& given) { token = given; });
    QProcess second;
    second.start(KESTOVA_INSTANCE_HOLDER, {files.path(), runtime.path(), QStringLiteral("10000"),
                                           QStringLiteral("token-of-the-start")});
    ASSERT_TRUE(second.waitForStarted());
    const QDeadlineTimer startingUp(1500);
    while (!startingUp.hasExpired() && second.state() == QProcess::Running) {
        QCoreApplication::processEvents();
        second.waitForFinished(10);
    }
    EXPECT_EQ(second.state(), QProcess::Running) << second.readAll().toStdString();
    EXPECT_EQ(restores, 0);

    first.Ready();
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(token, QStringLiteral("token-of-the-start"));
    EXPECT_EQ(ExitCodeOf(second), 0);
    EXPECT_EQ(OutcomeOf(second), "handed-over");
    EXPECT_EQ(restores, 1);
}

// The kernel drops a lock with its process. A copy run by root and killed
// leaves nothing that keeps a user out of a folder the user cannot write in
// (a data folder root made), and a copy killed in a PID namespace leaves
// nothing that the next start in a namespace of its own, with the same id,
// takes for itself.
TEST_F(SingleInstanceTest, AKilledCopyOfRootOrInAPidNamespaceDoesNotBlock) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: a root copy, then a user's";
    ASSERT_EQ(::chmod(QFile::encodeName(files.path()).constData(), 0755), 0);
    QTemporaryDir userRuntime;
    ASSERT_TRUE(userRuntime.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(userRuntime.path()).constData(), 65534, 65534), 0);

    QProcess& root = StartOther(files.path());
    ASSERT_EQ(OutcomeOf(root), "first");
    root.kill();
    root.waitForFinished();
    // The user runs a copy of the holder where it can reach one: the build
    // folder may lie where only root can (a clone under /root, mode 0700).
    QTemporaryDir reachable;
    ASSERT_TRUE(reachable.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(reachable.path()).constData(), 0755), 0);
    const QString holder = reachable.filePath(QStringLiteral("instance_holder"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTOVA_INSTANCE_HOLDER), holder));
    ASSERT_EQ(::chmod(QFile::encodeName(holder).constData(), 0755), 0);
    QProcess user;
    user.setChildProcessModifier([] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    });
    user.start(holder, {files.path(), userRuntime.path(), QStringLiteral("3000")});
    ASSERT_TRUE(user.waitForReadyRead(10000)) << "exit " << user.exitCode();
    EXPECT_EQ(OutcomeOf(user), "first");
    user.kill();
    user.waitForFinished();

    // Each copy is the first process of a PID namespace of its own.
    const auto inNamespace = [this](QProcess& process) {
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                       QStringLiteral("--kill-child"), KESTOVA_INSTANCE_HOLDER, files.path(), runtime.path(),
                       QStringLiteral("3000")});
        return process.waitForReadyRead(10000);
    };
    QProcess killed;
    if (!inNamespace(killed))
        GTEST_SKIP() << "no PID namespace here: " << killed.readAllStandardError().toStdString();
    ASSERT_EQ(OutcomeOf(killed), "first");
    killed.kill();  // and with it, its child
    killed.waitForFinished();
    QProcess next;
    ASSERT_TRUE(inNamespace(next));
    EXPECT_EQ(OutcomeOf(next), "first");
    next.kill();
    next.waitForFinished();
}

// A running copy that cannot answer (here: stopped) is reported, and the
// start gives up after its time.
TEST_F(SingleInstanceTest, HolderThatDoesNotAnswerIsReported) {
    QProcess& stopped = StartOther(files.path());
    ASSERT_EQ(OutcomeOf(stopped), "first");
    ASSERT_GT(stopped.processId(), 0);
    ASSERT_EQ(::kill(pid_t(stopped.processId()), SIGSTOP), 0);
    SingleInstance second(files.path(), runtime.path());
    EXPECT_EQ(second.Start(300ms), Outcome::NoAnswer);
    EXPECT_TRUE(second.Problem().contains(files.path())) << second.Problem().toStdString();
}

// A copy listening in another runtime folder (another user's) is never
// there to answer: the start says so without waiting out its whole time.
TEST_F(SingleInstanceTest, AHolderListeningElsewhereIsReportedSoon) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    SingleInstance first(files.path(), elsewhere.path());
    ASSERT_EQ(first.Start(), Outcome::First);
    SingleInstance second(files.path(), runtime.path());
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(second.Start(60s), Outcome::NoAnswer);
    EXPECT_LT(elapsed.elapsed(), 30000);
}

// The lock needs no right to write: a read-only folder is guarded as any
// other. Only a folder that cannot be opened leaves the copy unguarded.
TEST_F(SingleInstanceTest, AReadOnlyFolderIsGuardedAndAMissingOneIsNot) {
    {
        std::unique_ptr<kestova::test::ScopedReadOnlyMount> mount;
        if (::geteuid() == 0) {
            mount = std::make_unique<kestova::test::ScopedReadOnlyMount>(files.path());
            KESTOVA_SKIP_UNLESS_MOUNTED(*mount);
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(files.path()).constData(), 0555), 0);
        }
        SingleInstance instance(files.path(), runtime.path());
        EXPECT_EQ(instance.Start(), Outcome::First) << instance.Problem().toStdString();
        SingleInstance second(files.path(), runtime.path());
        EXPECT_EQ(second.Start(1s), Outcome::NoAnswer);
        if (!mount) ::chmod(QFile::encodeName(files.path()).constData(), 0755);
    }
    SingleInstance missing(files.filePath(QStringLiteral("missing")), runtime.path());
    EXPECT_EQ(missing.Start(), Outcome::Unguarded);
    EXPECT_TRUE(missing.Problem().contains(QStringLiteral("missing"))) << missing.Problem().toStdString();
}

}  // namespace
