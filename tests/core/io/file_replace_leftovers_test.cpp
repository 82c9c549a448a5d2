// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a replace leaves and reports around its rename: a folder that cannot
// be synced after the rename is no failure, and the temporary files that a
// killed replace left beside the file are removed by the next one.

#include "core/errors.h"
#include "core/io/file_replace.h"
#include "core/log/day_log.h"
#include "tests/support/failing_system_call.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mounts.h"
#include "tests/support/skip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace kestova {
namespace {

using test::EntriesOf;
using test::ReadBytes;
using test::RunWithFailingSystemCalls;
using test::WriteBytes;

TEST(ReplaceFileSync, OnlyAFailureBeforeTheRenameIsReported) {
    // The temporary file's content is flushed with fdatasync, the folder
    // with fsync: each fails on its own.
    struct Case {
        const char* Name;
        long Call;
        bool Replaced;
    };
    const Case cases[] = {
        {"content not flushed: the old file stays", SYS_fdatasync, false},
        {"folder not synced after the rename: the file is replaced", SYS_fsync, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir folder;
        const QString path = folder.filePath("kestova.todo");
        WriteBytes(path, "old");
        QString skipReason;
        bool threw = false;
        const bool ran = RunWithFailingSystemCalls(
            {c.Call}, EIO,
            [&] {
                try {
                    ReplaceFile(path, "new");
                } catch (const EWriteError&) {
                    threw = true;
                }
            },
            skipReason);
        if (!ran) KESTOVA_SKIP(skipReason.toStdString());
        EXPECT_EQ(threw, !c.Replaced);
        EXPECT_EQ(ReadBytes(path), c.Replaced ? "new" : "old");
        EXPECT_EQ(EntriesOf(folder.path()), QStringList{"kestova.todo"});
    }
}

TEST(ReplaceFileSync, ALineThatIsInTheLogIsNotReportedAsFailed) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("LOG"));
    // LF breaks: the append rewrites the file and renames it into place.
    WriteBytes(folder.filePath("LOG/20131014.log"), "2013/10/14 08:00:00 7\n");
    test::FakeClock clock;
    const DayLogContext context{folder.path(), &clock, {}};
    QString dirName = LogFolderOf(folder.path());
    QString fName;
    QString skipReason;
    const bool ran = RunWithFailingSystemCalls(
        {SYS_fsync}, EIO, [&] { AppendLogEntry(context, 15, dirName, fName); }, skipReason);
    if (!ran) KESTOVA_SKIP(skipReason.toStdString());
    EXPECT_EQ(ReadBytes(fName), "2013/10/14 08:00:00 7\r\n2013/10/14 08:05:09 15\r\n");
}

// A file named `name` in the folder, held open with an exclusive lock as a
// replace at work holds its temporary file; closed when the object goes.
class HeldFile {
public:
    explicit HeldFile(const QString& path) {
        WriteBytes(path, "being written");
        descriptor_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (descriptor_ >= 0) ::flock(descriptor_, LOCK_EX);
    }
    ~HeldFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    int descriptor_ = -1;
};

TEST(ReplaceFileLeftovers, TheFilesOwnStaleTemporariesGoEverythingElseStays) {
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "the file exists" : "the file is new");
        QTemporaryDir folder;
        const auto at = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
        if (exists) WriteBytes(at("kestova.todo"), "old");
        WriteBytes(at(".kestova.todo.k3j9x2a.tmp"), "left by a kill");
        WriteBytes(at(".kestova.todo.0.tmp"), "left by a kill");
        const HeldFile live(at(".kestova.todo.abc.tmp"));
        const QStringList kept = {
            ".kestova.todo.ABC.tmp",      // not a token of ours
            ".kestova.todo.a.b.tmp",      // nor this
            ".kestova.todo.tmp",          // no token
            ".kestova.todo.abc.tmp.bak",  // another suffix
            ".other.todo.abc.tmp",        // another file's
            "kestova.todo.abc.tmp",       // not hidden
        };
        for (const QString& name : kept) WriteBytes(folder.filePath(name), "someone's");
        ASSERT_TRUE(QDir(folder.path()).mkdir(".kestova.todo.dir.tmp"));
        WriteBytes(at("target"), "linked");
        ASSERT_EQ(::symlink("target", QFile::encodeName(at(".kestova.todo.lnk.tmp")).constData()), 0);

        ReplaceFile(at("kestova.todo"), "new");

        QStringList expected = kept;
        expected << ".kestova.todo.abc.tmp"
                 << ".kestova.todo.dir.tmp"
                 << ".kestova.todo.lnk.tmp"
                 << "kestova.todo"
                 << "target";
        expected.sort();
        EXPECT_EQ(EntriesOf(folder.path()), expected);
        EXPECT_EQ(ReadBytes(at("kestova.todo")), "new");
        EXPECT_EQ(ReadBytes(at(".kestova.todo.abc.tmp")), "being written");
        EXPECT_EQ(ReadBytes(at("target")), "linked");
    }
}

TEST(ReplaceFileLeftovers, AKillBetweenNamingAndRenamingIsCleanedUpByTheNextReplace) {
    QTemporaryDir folder;
    const QString path = folder.filePath("20131014.log");
    WriteBytes(path, "old\r\n");

    // The child is killed by the kernel at its rename, after the new content
    // got its temporary name.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int error = test::FilterSystemCalls(
            {
#ifdef SYS_rename
                SYS_rename,
#endif
#ifdef SYS_renameat2
                SYS_renameat2,
#endif
                SYS_renameat},
            0);
        if (error != 0) ::_exit(77);
        try {
            ReplaceFile(path, "new\r\n");
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) KESTOVA_SKIP("no seccomp filter");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << status;

    const QStringList left = EntriesOf(folder.path());
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    EXPECT_TRUE(left[0].startsWith(".20131014.log.") && left[0].endsWith(".tmp")) << left[0].toStdString();
    EXPECT_EQ(ReadBytes(folder.filePath(left[0])), "new\r\n");
    EXPECT_EQ(ReadBytes(path), "old\r\n");

    ReplaceFile(path, "newer\r\n");
    EXPECT_EQ(EntriesOf(folder.path()), QStringList{"20131014.log"});
    EXPECT_EQ(ReadBytes(path), "newer\r\n");
}

}  // namespace
}  // namespace kestova
