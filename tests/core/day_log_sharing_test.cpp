// Another process appends to the same day's log while the program does: a
// second copy, or any program that appends under the lock. Whatever the
// order in which the two take the lock, every line that either wrote is in
// the file once, in the order it was written.

#include "core/day_log.h"
#include "core/errors.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <vector>

namespace kestova {
namespace {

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

}  // namespace
}  // namespace kestova
