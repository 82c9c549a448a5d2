// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A process killed at any point of an append never damages the day's log:
// after each kill the file holds every line it held before, then the lines
// appended since, each complete, and no partial line.

#include "core/log/day_log.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

namespace kestova {
namespace {

using test::ReadBytes;
using test::WriteBytes;

QByteArray LineOf(int value) {
    return "2013/10/14 08:05:09 " + QByteArray::number(value);
}

// Appends lines numbered from `first` on until it is killed. One byte on
// `ready` says the loop is about to start, so the kill's delay counts from
// there and not from the fork, whose cost varies with the machine's load.
[[noreturn]] void AppendForever(const QString& folder, int first, int ready) {
    test::FakeClock clock;
    DayLogContext context;
    context.ExecutableFolder = folder;
    context.Clock = &clock;
    QString dirName = LogFolderOf(folder);
    QString fName;
    if (::write(ready, "r", 1) != 1) ::_exit(3);
    try {
        for (int value = first;; ++value) AppendLogEntry(context, value, dirName, fName);
    } catch (...) {
        ::_exit(2);
    }
}

// The lines of the file when it is whole: numbered 0, 1, 2... each ending
// in the given break. Returns -1 when it is not so.
int CompleteLineCount(const QByteArray& bytes, const QByteArray& lineBreak) {
    if (!bytes.isEmpty() && !bytes.endsWith(lineBreak)) return -1;
    const QList<QByteArray> lines = bytes.split('\n');
    int count = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i, ++count) {
        if (lines[i] + "\n" != LineOf(count) + lineBreak) return -1;
    }
    return count;
}

// The mean time of one append on this machine, from a few into a scratch
// folder. It also runs the append code once before the first fork, which an
// emulated processor translates on first use.
std::chrono::microseconds AppendTime() {
    constexpr int kAppends = 20;
    QTemporaryDir scratch;
    test::FakeClock clock;
    DayLogContext context;
    context.ExecutableFolder = scratch.path();
    context.Clock = &clock;
    QString dirName = LogFolderOf(scratch.path());
    QString fName;
    const auto start = std::chrono::steady_clock::now();
    for (int value = 0; value < kAppends; ++value) AppendLogEntry(context, value, dirName, fName);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) /
           kAppends;
}

TEST(DayLogKill, KilledAppendsNeverLeaveADamagedLog) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("LOG"));
    const QString logPath = folder.path() + "/LOG/20131014.log";
    // The kill lands anywhere from before the first append to some ten
    // appends in, however fast the machine: at least 3 ms, which is dozens
    // of appends on a native processor, and longer where an append is slow
    // (under emulation, tens of times).
    const std::chrono::microseconds append = AppendTime();
    RecordProperty("append_us", int(append.count()));
    std::mt19937 random(20131014);
    std::uniform_int_distribution<int> delay(
        0, int(std::max<qint64>(3000, 10 * append.count())));  // microseconds

    int lines = 0;
    int rewrites = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Every other round starts from LF breaks, so the first append of the
        // round rewrites the whole file and the kill may land in the rewrite.
        QByteArray before = ReadBytes(logPath);
        if (round % 2 == 1 && lines > 0) {
            before.replace("\r\n", "\n");
            WriteBytes(logPath, before);
        }

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) AppendForever(folder.path(), lines, ready[1]);
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the appending process did not start";
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the appending process stopped by itself: " << status;

        const QByteArray after = ReadBytes(logPath);
        if (after == before) continue;  // killed before its first append was complete
        const int count = CompleteLineCount(after, "\r\n");
        ASSERT_GE(count, lines) << "damaged log:\n" << after.right(200).toStdString();
        if (round % 2 == 1 && lines > 0) ++rewrites;
        lines = count;
    }
    // The test means something only when the loop appended and rewrote.
    RecordProperty("lines", lines);
    RecordProperty("rewrites", rewrites);
    EXPECT_GT(lines, 10);
    EXPECT_GT(rewrites, 5);
}

}  // namespace
}  // namespace kestova
