#include "platform/instance/single_instance.h"
#include "tests/support/mounts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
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
    QProcess& StartOther(const QString& folder, int answerTimeMs = 5000) {
        others.push_back(std::make_unique<QProcess>());
        QProcess& process = *others.back();
        process.start(KESTOVA_INSTANCE_HOLDER, {folder, runtime.path(), QString::number(answerTimeMs)});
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
    EXPECT_TRUE(first.Problem().isEmpty()) << first.Problem().toStdString();
    const QByteArray lock = [&] {
        QFile file(QDir(files.path()).filePath(SingleInstance::kLockName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_TRUE(lock.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));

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
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QProcess& other = StartOther(elsewhere.path());
    EXPECT_EQ(OutcomeOf(other), "first");
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_NE(SingleInstance::SocketPath(runtime.path(), files.path()),
              SingleInstance::SocketPath(runtime.path(), elsewhere.path()));
}

// The lock file and the socket of a copy killed with SIGKILL stay behind;
// the next start takes both over, and a start after it finds it.
TEST_F(SingleInstanceTest, LockOfAKilledCopyDoesNotBlock) {
    QProcess& killed = StartOther(files.path());
    ASSERT_EQ(OutcomeOf(killed), "first");
    killed.kill();
    killed.waitForFinished();
    ASSERT_TRUE(QFile::exists(QDir(files.path()).filePath(SingleInstance::kLockName)));
    ASSERT_TRUE(QFile::exists(SingleInstance::SocketPath(runtime.path(), files.path())));

    SingleInstance next(files.path(), runtime.path());
    int restores = 0;
    QObject::connect(&next, &SingleInstance::RestoreRequested, [&restores] { ++restores; });
    ASSERT_EQ(next.Start(1s), Outcome::First);
    QProcess& later = StartOther(files.path());
    EXPECT_EQ(OutcomeOf(later), "handed-over");
    EXPECT_EQ(ExitCodeOf(later), 0);
    EXPECT_EQ(restores, 1);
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
    EXPECT_TRUE(second.Problem().contains(SingleInstance::kLockName)) << second.Problem().toStdString();
}

TEST_F(SingleInstanceTest, FolderThatCannotHoldTheLockRunsUnguarded) {
    std::unique_ptr<kestova::test::ScopedReadOnlyMount> mount;
    if (::geteuid() == 0) {
        mount = std::make_unique<kestova::test::ScopedReadOnlyMount>(files.path());
        KESTOVA_SKIP_UNLESS_MOUNTED(*mount);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(files.path()).constData(), 0555), 0);
    }
    SingleInstance instance(files.path(), runtime.path());
    EXPECT_EQ(instance.Start(), Outcome::Unguarded);
    EXPECT_FALSE(instance.Problem().isEmpty());
    if (!mount) ::chmod(QFile::encodeName(files.path()).constData(), 0755);
}

}  // namespace
