// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Another program that takes no lock writes to the day's log at the moment
// our line lands: between our write and the status the append keeps for the
// next one. Its bytes are not ours, so the next append must read the file
// and not glue its line to theirs.
//
// The moment is made exact by standing in for fdatasync() in this test
// executable: the append's flush comes right after its write, and the
// other writer's bytes land there when the test asks for it.

#include "core/log/day_log.h"
#include "tests/support/file_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

// Runs once, at the next flush of any file.
std::function<void()> g_atNextFlush;

}  // namespace

extern "C" int fdatasync(int descriptor) {
    if (g_atNextFlush) std::exchange(g_atNextFlush, nullptr)();
    return static_cast<int>(::syscall(SYS_fdatasync, descriptor));
}

namespace kestova {
namespace {

using test::ReadBytes;
using test::WriteBytes;

const QByteArray kOld = "2026/12/21 00:00:00 5\r\n";
const QString kFirst = QStringLiteral("2026/12/21 00:10:00 0");
const QString kSecond = QStringLiteral("2026/12/21 00:11:00 0");

// Writes at the file's end, as `echo -n 7 >> file` does: no lock, no check.
void AppendWithoutLock(const QString& path, const QByteArray& bytes) {
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(file);
}

TEST(DayLogLocklessWriter, BytesLandingWithOurLineAreReadBeforeTheNextLine) {
    const struct {
        const char* name;
        QByteArray theirs;
        QByteArray between;  // what the file holds of theirs once our next line is in
    } cases[] = {
        {"a digit without a line break", "7", "7\r\n"},
        {"a line ending in LF alone", "theirs\n", "theirs\r\n"},
        {"a whole line of the log's form", "2026/12/21 00:10:30 9\r\n", "2026/12/21 00:10:30 9\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("20261221.log");
        WriteBytes(path, kOld);
        LastAppend last;
        // The first append gets to know the file; the second goes in unread.
        ASSERT_EQ(AppendLogLine(path, kFirst, WhenLocked::Fail, &last), AppendOutcome::Written);
        g_atNextFlush = [&] { AppendWithoutLock(path, c.theirs); };
        ASSERT_EQ(AppendLogLine(path, kFirst, WhenLocked::Fail, &last), AppendOutcome::Written);
        ASSERT_FALSE(g_atNextFlush) << "the append did not flush";
        ASSERT_EQ(AppendLogLine(path, kSecond, WhenLocked::Fail, &last), AppendOutcome::Written);

        const QByteArray first = kFirst.toLatin1() + "\r\n";
        const QByteArray expected = kOld + first + first + c.between + kSecond.toLatin1() + "\r\n";
        EXPECT_EQ(ReadBytes(path).toStdString(), expected.toStdString());
    }
}

}  // namespace
}  // namespace kestova
