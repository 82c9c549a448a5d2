// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Appends against real faults: a full file system, a read-only mount, a log
// folder that cannot be made, a file locked by another holder. Each time the
// append fails with the right kind and message, the old file is unchanged,
// nothing is left beside it, and the next append works once the fault is gone.

#include "core/errors.h"
#include "core/log/day_log.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mounts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kestova {
namespace {

using test::EntriesOf;
using test::FakeClock;
using test::ReadBytes;
using test::ScopedReadOnlyMount;
using test::ScopedTmpfs;
using test::WriteBytes;

const QByteArray kLine = "2013/10/14 08:05:09 15\r\n";

// A clean log of exactly `size` bytes, made of 24- and 25-byte lines.
QByteArray CleanLogOfSize(int size) {
    const int longLines = size % 24;
    const int shortLines = (size - 25 * longLines) / 24;
    QByteArray bytes;
    for (int i = 0; i < shortLines; ++i) bytes += "2013/10/14 00:00:00 10\r\n";
    for (int i = 0; i < longLines; ++i) bytes += "2013/10/14 00:00:00 100\r\n";
    return bytes;
}

class Appender {
public:
    explicit Appender(const QString& executableFolder) {
        context_.ExecutableFolder = executableFolder;
        context_.Clock = &clock_;
        dirName_ = LogFolderOf(executableFolder);
    }
    void Append() { AppendLogEntry(context_, 15, dirName_, fName_); }
    QString LogFolder() const { return dirName_; }
    QString LogPath() const { return dirName_ + "/20131014.log"; }

private:
    FakeClock clock_;
    DayLogContext context_;
    QString dirName_;
    QString fName_;
};

template <typename Error>
void ExpectFailure(Appender& appender, const QString& message) {
    try {
        appender.Append();
        ADD_FAILURE() << "the append did not fail";
    } catch (const Error& error) {
        EXPECT_EQ(error.Message(), message);
    } catch (const Exception& error) {
        ADD_FAILURE() << error.ClassName() << ": " << error.what();
    }
}

// The starting files: one the append extends in place (with one that ends
// exactly on a page and one that ends a few bytes short of it, so the line
// only half fits), and one that must be rewritten whole.
struct Start {
    const char* name;
    QByteArray bytes;
};
const Start kStarts[] = {
    {"clean, ends on a page", CleanLogOfSize(4096)},
    {"clean, line half fits", CleanLogOfSize(4090)},
    {"LF only, rewritten", "2013/10/14 00:00:00 10\n2013/10/14 00:01:00 11\n"},
};

TEST(DayLogFaults, FullDisk) {
    for (const Start& start : kStarts) {
        SCOPED_TRACE(start.name);
        ScopedTmpfs disk(64 * 1024);
        KESTOVA_SKIP_UNLESS_MOUNTED(disk);
        Appender appender(disk.Path());
        ASSERT_TRUE(QDir(disk.Path()).mkdir("LOG"));
        WriteBytes(appender.LogPath(), start.bytes);
        disk.Fill();

        ExpectFailure<EWriteError>(appender, "Stream write error");
        EXPECT_EQ(ReadBytes(appender.LogPath()), start.bytes);
        EXPECT_EQ(EntriesOf(appender.LogFolder()), QStringList{"20131014.log"});

        disk.Free();
        appender.Append();
        EXPECT_TRUE(ReadBytes(appender.LogPath()).endsWith(kLine));
        EXPECT_EQ(EntriesOf(appender.LogFolder()), QStringList{"20131014.log"});
    }
}

TEST(DayLogFaults, ReadOnlyMount) {
    for (const Start& start : kStarts) {
        SCOPED_TRACE(start.name);
        QTemporaryDir folder;
        Appender appender(folder.path());
        ASSERT_TRUE(QDir(folder.path()).mkdir("LOG"));
        WriteBytes(appender.LogPath(), start.bytes);
        ScopedReadOnlyMount readOnly(folder.path());
        KESTOVA_SKIP_UNLESS_MOUNTED(readOnly);

        ExpectFailure<EFCreateError>(
            appender,
            QStringLiteral("Cannot create file \"%1\". Read-only file system").arg(appender.LogPath()));
        EXPECT_EQ(ReadBytes(appender.LogPath()), start.bytes);

        readOnly.Unmount();
        appender.Append();
        EXPECT_TRUE(ReadBytes(appender.LogPath()).endsWith(kLine));
        EXPECT_EQ(EntriesOf(appender.LogFolder()), QStringList{"20131014.log"});
    }
}

TEST(DayLogFaults, LogFolderCannotBeCreatedOnReadOnlyMount) {
    QTemporaryDir folder;
    Appender appender(folder.path());
    ScopedReadOnlyMount readOnly(folder.path());
    KESTOVA_SKIP_UNLESS_MOUNTED(readOnly);

    ExpectFailure<EFCreateError>(
        appender,
        QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(appender.LogPath()));

    readOnly.Unmount();
    appender.Append();
    EXPECT_EQ(ReadBytes(appender.LogPath()), kLine);
}

// Needs no root: a plain file stands where the folder should be.
TEST(DayLogFaults, LogFolderNameTakenByAFile) {
    QTemporaryDir folder;
    Appender appender(folder.path());
    WriteBytes(appender.LogFolder(), "not a folder");

    ExpectFailure<EFCreateError>(
        appender, QStringLiteral("Cannot create file \"%1\". Not a directory").arg(appender.LogPath()));
    EXPECT_EQ(ReadBytes(appender.LogFolder()), "not a folder");

    ASSERT_TRUE(QFile::remove(appender.LogFolder()));
    appender.Append();
    EXPECT_EQ(ReadBytes(appender.LogPath()), kLine);
}

// Another holder of the file: a writer's lock keeps the append from reading
// it, a reader's lock keeps it from writing.
TEST(DayLogFaults, FileHeldByAnotherOpener) {
    for (const Start& start : kStarts) {
        SCOPED_TRACE(start.name);
        QTemporaryDir folder;
        Appender appender(folder.path());
        ASSERT_TRUE(QDir(folder.path()).mkdir("LOG"));
        WriteBytes(appender.LogPath(), start.bytes);
        const QString busy = QStringLiteral("Resource temporarily unavailable");

        const int holder = ::open(QFile::encodeName(appender.LogPath()).constData(), O_RDONLY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        ExpectFailure<EFOpenError>(
            appender, QStringLiteral("Cannot open file \"%1\". %2").arg(appender.LogPath(), busy));
        ASSERT_EQ(::flock(holder, LOCK_SH), 0);
        ExpectFailure<EFCreateError>(
            appender, QStringLiteral("Cannot create file \"%1\". %2").arg(appender.LogPath(), busy));
        ::close(holder);
        EXPECT_EQ(ReadBytes(appender.LogPath()), start.bytes);

        appender.Append();
        EXPECT_TRUE(ReadBytes(appender.LogPath()).endsWith(kLine));
    }
}

}  // namespace
}  // namespace kestova
