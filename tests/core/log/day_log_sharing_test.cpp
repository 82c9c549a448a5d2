// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Another process appends to the same day's log while the program does: a
// second copy, or any program that appends under the lock. Whatever the
// order in which the two take the lock, every line that either wrote is in
// the file once, in the order it was written.

#include "core/errors.h"
#include "core/log/day_log.h"
#include "core/log/lock_retry.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/lock_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <exception>
#include <vector>

namespace kestova {
namespace {

using test::LockHolder;
using test::ReadBytes;

constexpr int kOtherLines = 400;
const QByteArray kOurs = "2013/10/14 08:05:09 ";
const QByteArray kTheirs = "2013/10/14 09:00:00 ";

// The other writer, as a careful appender does it: open, take the lock
// (waiting for it), make sure the name still stands for the file it opened
// (a rewrite renames a new file over the old one), write one line, let go.
// Every other line ends in LF alone, so the program's next append must
// rewrite the file whole.
[[noreturn]] void AppendOtherLines(const QByteArray& path) {
    for (int value = 0; value < kOtherLines;) {
        const int file = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (file < 0) {
            if (errno != ENOENT) ::_exit(2);
            continue;
        }
        struct stat opened {
        }, named{};
        if (::flock(file, LOCK_EX) != 0 || ::fstat(file, &opened) != 0) ::_exit(3);
        if (::stat(path.constData(), &named) == 0 && named.st_ino == opened.st_ino) {
            const QByteArray line = kTheirs + QByteArray::number(value) + (value % 2 ? "\n" : "\r\n");
            if (::write(file, line.constData(), size_t(line.size())) != line.size()) ::_exit(4);
            ++value;
        }
        ::close(file);
        ::usleep(300);
    }
    ::_exit(0);
}

// The values of the lines that start with the prefix, in file order.
std::vector<int> ValuesOf(const QByteArray& bytes, const QByteArray& prefix) {
    std::vector<int> values;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith(prefix)) values.push_back(line.mid(prefix.size()).toInt());
    }
    return values;
}

TEST(DayLogSharing, NoLineOfEitherWriterIsLost) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("LOG"));
    const QString logPath = folder.path() + "/LOG/20131014.log";
    test::FakeClock clock;
    DayLogContext context;
    context.ExecutableFolder = folder.path();
    context.Clock = &clock;
    QString dirName = LogFolderOf(folder.path());
    QString fName;
    AppendLogEntry(context, 0, dirName, fName);  // the file exists before the other writer starts
    std::vector<int> appended{0};

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) AppendOtherLines(QFile::encodeName(logPath));

    int busy = 0;
    int status = 0;
    for (int value = 1; ::waitpid(child, &status, WNOHANG) == 0; ++value) {
        try {
            AppendLogEntry(context, value, dirName, fName);
            appended.push_back(value);
        } catch (const EFOpenError&) {
            ++busy;  // the other writer held the lock: this line is not written
        } catch (const EFCreateError&) {
            ++busy;
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const QByteArray bytes = ReadBytes(logPath);
    EXPECT_EQ(ValuesOf(bytes, kOurs), appended);
    std::vector<int> theirs(kOtherLines);
    for (int i = 0; i < kOtherLines; ++i) theirs[size_t(i)] = i;
    EXPECT_EQ(ValuesOf(bytes, kTheirs), theirs);
    EXPECT_EQ(bytes.count('\n'), qsizetype(appended.size()) + kOtherLines);
    // The test means something only when the two took turns often.
    RecordProperty("ours", int(appended.size()));
    RecordProperty("busy", busy);
    EXPECT_GT(appended.size(), 50u);
}

class DayLogLockWait : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(folder.path()).mkdir("LOG"));
        context.ExecutableFolder = folder.path();
        context.Clock = &clock;
        dirName = LogFolderOf(folder.path());
        AppendLogEntry(context, 1, dirName, fName);
    }
    QString LogPath() const { return folder.path() + "/LOG/20131014.log"; }

    // One try, as the retry makes it; an error is kept for the caller.
    LockRetry::Attempt TryAppend(int value) {
        return [this, value](WhenLocked whenLocked) {
            try {
                return AppendLogEntry(context, value, dirName, fName, whenLocked);
            } catch (const Exception&) {
                error = std::current_exception();
                return AppendOutcome::Written;
            }
        };
    }

    // Appends as the window does: tried again from the event loop while the
    // lock is held, until `wait` has passed. Meanwhile the loop goes on
    // serving events: a zero-timer counts how often it runs. Throws the
    // error of the try that gave up.
    void AppendWaiting(int value, std::chrono::milliseconds wait = kLogLockWait) {
        LockRetry retry(wait);
        bool ended = false;
        error = nullptr;
        served = 0;
        QTimer zero;
        zero.setInterval(0);
        QObject::connect(&zero, &QTimer::timeout, [this] { ++served; });
        zero.start();
        if (!retry.Start(TryAppend(value), [&] { ended = true; })) {
            EXPECT_TRUE(retry.Pending());
            while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        EXPECT_FALSE(retry.Pending());
        if (error) std::rethrow_exception(error);
    }

    QTemporaryDir folder;
    test::FakeClock clock;
    DayLogContext context;
    QString dirName;
    QString fName;
    std::exception_ptr error;
    int served = 0;
};

// A lock that another writer or reader holds for a moment, up to well
// below the append's wait, costs no line: the append waits for it, and the
// thread serves its events all the while.
TEST_F(DayLogLockWait, ALockHeldForAMomentCostsNoLine) {
    for (const int operation : {LOCK_EX, LOCK_SH}) {
        SCOPED_TRACE(operation == LOCK_EX ? "a writer's lock" : "a reader's lock");
        const LockHolder holder(LogPath(), operation, std::chrono::milliseconds(300));
        ASSERT_TRUE(holder.Holding());
        EXPECT_NO_THROW(AppendWaiting(2));
        // A loop blocked for the 300 ms would have run the zero-timer once
        // or twice; one that went on serving runs it hundreds of times.
        EXPECT_GT(served, 50);
    }
    EXPECT_EQ(ReadBytes(LogPath()), kOurs + "1\r\n" + kOurs + "2\r\n" + kOurs + "2\r\n");
}

// A lock held beyond the wait loses the line, with the error of its kind,
// and leaves the file as it was. A single try that is told to report the
// lock says so instead, and writes nothing either.
TEST_F(DayLogLockWait, ALockHeldBeyondTheWaitLosesTheLine) {
    const auto wait = std::chrono::milliseconds(100);
    const QString busy = QStringLiteral("Resource temporarily unavailable");
    {
        const LockHolder writer(LogPath(), LOCK_EX, std::chrono::seconds(30));
        ASSERT_TRUE(writer.Holding());
        EXPECT_EQ(AppendLogEntry(context, 2, dirName, fName, WhenLocked::Report), AppendOutcome::Locked);
        QElapsedTimer waited;
        waited.start();
        try {
            AppendWaiting(2, wait);
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Cannot open file \"%1\". %2").arg(LogPath(), busy));
        }
        EXPECT_GE(waited.elapsed(), wait.count());
    }
    {
        const LockHolder reader(LogPath(), LOCK_SH, std::chrono::seconds(30));
        ASSERT_TRUE(reader.Holding());
        EXPECT_EQ(AppendLogEntry(context, 3, dirName, fName, WhenLocked::Report), AppendOutcome::Locked);
        try {
            AppendWaiting(3, wait);
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Cannot create file \"%1\". %2").arg(LogPath(), busy));
        }
    }
    EXPECT_EQ(ReadBytes(LogPath()), kOurs + "1\r\n");
}

// An append that is waiting for the lock and is told to end now gets one
// last try at once: the line is written when the lock has been let go
// meanwhile, and lost with the lock's error when it is still held. Either
// way the append is over and does not report its end later.
TEST_F(DayLogLockWait, AWaitingAppendConcludedEndsWithOneLastTry) {
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "let go meanwhile" : "still held");
        LockRetry retry(std::chrono::seconds(30));
        bool ended = false;
        error = nullptr;
        {
            const LockHolder writer(LogPath(), LOCK_EX, std::chrono::seconds(30));
            ASSERT_TRUE(writer.Holding());
            ASSERT_FALSE(retry.Start(TryAppend(4), [&] { ended = true; }));
            QTimer::singleShot(20, [] {});
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!letGo) retry.Conclude();
        }
        if (letGo) retry.Conclude();
        EXPECT_FALSE(retry.Pending());
        QCoreApplication::processEvents();
        EXPECT_FALSE(ended);
        EXPECT_EQ(error != nullptr, !letGo);
    }
    EXPECT_EQ(ReadBytes(LogPath()), kOurs + "1\r\n" + kOurs + "4\r\n");
}

// A writer that takes the lock for 5 ms every 50 ms, or one that holds it
// 3 ms and lets go for 1 ms, as `flock FILE command` run in a loop does
// (the gap is the start of the next process), never makes a cycle lose its
// line.
TEST_F(DayLogLockWait, AWriterTakingTheLockOverAndOverCostsNoLine) {
    const struct {
        const char* name;
        useconds_t hold, gap;
    } writers[] = {{"5 ms every 50 ms", 5000, 45000}, {"3 ms, 1 ms free", 3000, 1000}};
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            for (;;) {
                const int file = ::open(QFile::encodeName(LogPath()).constData(), O_RDONLY | O_CLOEXEC);
                if (file < 0 || ::flock(file, LOCK_EX) != 0) ::_exit(2);
                ::usleep(writer.hold);
                ::close(file);
                ::usleep(writer.gap);
            }
        }
        int lost = 0;
        for (int value = 2; value < 32; ++value) {
            try {
                AppendWaiting(value);
            } catch (const Exception&) {
                ++lost;
            }
            ::usleep(7000);  // cycles fall at every moment of the other's round
        }
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
        EXPECT_EQ(lost, 0);
    }
}

}  // namespace
}  // namespace kestova
