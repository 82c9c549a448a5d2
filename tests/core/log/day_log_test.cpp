// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/day_log.h"
#include "core/errors.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"
#include "tests/support/failing_system_call.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/skip.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace kestova {
namespace {

using test::FakeClock;
using test::InodeOf;
using test::ReadBytes;
using test::WriteBytes;

const QDateTime kMorning(QDate(2013, 10, 14), QTime(8, 5, 9));
const QByteArray kCrLf("\r\n");

QByteArray Bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

class DayLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        context_.ExecutableFolder = folder_.path();
        context_.Clock = &clock_;
        context_.Separators = [this] { return separators_; };
        dirName_ = LogFolderOf(folder_.path());
    }

    QString LogPath() const { return folder_.path() + "/LOG/20131014.log"; }
    void Append(int32_t responseTime) { AppendLogEntry(context_, responseTime, dirName_, fName_); }

    QTemporaryDir folder_;
    FakeClock clock_{kMorning};
    RegionalSeparators separators_;
    DayLogContext context_;
    QString dirName_;
    QString fName_;
};

TEST(DayLogPaths, FolderFileAndStamp) {
    QString dirName;
    EXPECT_EQ(GetLogFileName("/opt/kestova", QDateTime(QDate(2013, 10, 14), QTime(23, 59, 59)), dirName),
              "/opt/kestova/LOG/20131014.log");
    EXPECT_EQ(dirName, "/opt/kestova/LOG");
    EXPECT_EQ(GetLogFileName("/", QDateTime(QDate(2024, 1, 2), QTime(0, 0)), dirName), "/LOG/20240102.log");
    EXPECT_EQ(dirName, "/LOG");
    EXPECT_EQ(LogFolderOf("/opt/kestova/"), "/opt/kestova/LOG");
    EXPECT_EQ(DayStamp(QDate(987, 3, 4)), "09870304");
}

TEST(DayLogLine, RendersPatternWithSeparators) {
    struct Case {
        int32_t responseTime;
        RegionalSeparators separators;
        const char* expected;
    };
    const Case cases[] = {
        {15, {}, "2013/10/14 08:05:09 15"},
        {-1, {}, "2013/10/14 08:05:09 -1"},
        {123456, {}, "2013/10/14 08:05:09 123456"},
        {0, {}, "2013/10/14 08:05:09 0"},
        {INT32_MIN, {}, "2013/10/14 08:05:09 -2147483648"},
        {15, {".", ":", ","}, "2013.10.14 08:05:09 15"},
        {15, {"-", ".", "."}, "2013-10-14 08.05.09 15"},
        {15, {"", "", "."}, "20131014 080509 15"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderLogLine(kMorning, c.responseTime, c.separators), c.expected);
    }
    // The 24-hour clock and the clock's own seconds, never rounded.
    EXPECT_EQ(RenderLogLine(QDateTime(QDate(2013, 1, 2), QTime(23, 4, 5, 999)), 7, {}),
              "2013/01/02 23:04:05 7");
}

TEST_F(DayLog, FirstAppendOfADayCreatesFolderAndOneLine) {
    ASSERT_FALSE(QFileInfo::exists(dirName_));
    Append(15);
    EXPECT_TRUE(QFileInfo(dirName_).isDir());
    EXPECT_EQ(fName_, LogPath());
    EXPECT_EQ(ReadBytes(LogPath()), "2013/10/14 08:05:09 15\r\n");

    // An existing folder is left alone: what is in it stays.
    WriteBytes(dirName_ + "/other.txt", "x");
    clock_.AdvanceSeconds(60);
    Append(-1);
    EXPECT_EQ(ReadBytes(LogPath()), "2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 -1\r\n");
    EXPECT_EQ(ReadBytes(dirName_ + "/other.txt"), "x");
}

// The plain rule: read the lines (NULs dropped, the text around them kept),
// add one, write CR LF after every line in the encoding found. An append that
// takes the short way must give exactly these bytes too.
QByteArray ByPlainRewrite(const QByteArray& before, const QString& line) {
    // UTF-16 text is made of whole two-byte units: an odd last byte is none.
    const TextEncoding encoding = EncodingOf(before);
    const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    const DecodedText decoded = DecodeText(utf16 && before.size() % 2 ? before.chopped(1) : before);
    QString text;
    for (const QString& existing : SplitLines(QString(decoded.Text).remove(QChar(u'\0'))))
        text += existing + "\r\n";
    return EncodeText(text + line + "\r\n", decoded.Encoding);
}

TEST_F(DayLog, EveryKindOfStartingFileEndsAsTheRewriteWouldWriteIt) {
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;     // by hand, for the cases where it is telling
        bool appendsInPlace;  // already in the rewrite's form
    };
    const QByteArray line = "2013/10/14 08:05:09 15\r\n";
    QByteArray utf16Line;  // the same line in UTF-16 LE: each ASCII byte, then a zero
    QByteArray utf16BeLine;
    for (const char c : line) {
        utf16Line += QByteArray(1, c) + QByteArray(1, '\0');
        utf16BeLine += QByteArray(1, '\0') + QByteArray(1, c);
    }
    const Case cases[] = {
        {"empty file", QByteArray(), line, true},
        {"clean, no mark", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n" + line, true},
        {"clean, UTF-8 mark",
         "\xEF\xBB\xBF"
         "a\r\n",
         "\xEF\xBB\xBF"
         "a\r\n" +
             line,
         true},
        {"only a UTF-8 mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF" + line, true},
        {"clean, UTF-16 LE",
         Bytes("\xFF\xFE"
               "a\0\r\0\n\0",
               8),
         Bytes("\xFF\xFE"
               "a\0\r\0\n\0",
               8) +
             utf16Line,
         true},
        {"only a UTF-16 LE mark", "\xFF\xFE", "\xFF\xFE" + utf16Line, true},
        {"clean, UTF-16 BE", Bytes("\xFE\xFF\0a\0\r\0\n", 8), QByteArray(), true},
        {"LF only, empty lines kept", "a\n\nb\n", "a\r\n\r\nb\r\n" + line, false},
        {"CR only, empty lines kept", "a\r\rb\r", "a\r\n\r\nb\r\n" + line, false},
        {"last line without a break", "a\r\nb", "a\r\nb\r\n" + line, false},
        {"mixed breaks", "a\r\nb\nc\rd\r\n", "a\r\nb\r\nc\r\nd\r\n" + line, false},
        // A NUL goes, the text after it stays.
        {"a NUL inside a line", Bytes("a\r\nb\0c\r\n", 8), "a\r\nbc\r\n" + line, false},
        {"a NUL after the last break", Bytes("a\r\n\0", 4), "a\r\n" + line, false},
        {"UTF-8 mark, LF only",
         "\xEF\xBB\xBF"
         "a\n",
         "\xEF\xBB\xBF"
         "a\r\n" +
             line,
         false},
        {"invalid UTF-8 kept, clean", "caf\xE9\r\n", "caf\xE9\r\n" + line, true},
        {"invalid UTF-8 kept, LF only", "caf\xE9\n", "caf\xE9\r\n" + line, false},
        {"only a break", "\n", "\r\n" + line, false},
        // The searches of the clean check may step in blocks of 16 bytes:
        // breaks on and across a block edge (a CR as byte 16, its LF as 17).
        {"clean, CR LF across a block edge", "0123456789abcde\r\n0123456789abc\r\n",
         "0123456789abcde\r\n0123456789abc\r\n" + line, true},
        {"lone CR at a block edge", "0123456789abcde\rx123456789abcdef\r\n",
         "0123456789abcde\r\nx123456789abcdef\r\n" + line, false},
        {"lone LF opening a block", "0123456789abcdef\n123456789abcdef\r\n",
         "0123456789abcdef\r\n123456789abcdef\r\n" + line, false},
        {"NUL deep in a long line", Bytes("0123456789abcdef0123\0xyz\r\n", 27),
         "0123456789abcdef0123xyz\r\n" + line, false},
        // A torn write after a power cut: a run of NULs, then the lines
        // appended after the restart.
        {"NULs between lines", Bytes("a\r\nb\r\n\0\0\0\0c\r\nd\r\n", 16), "a\r\nb\r\nc\r\nd\r\n" + line,
         false},
        {"NULs cutting a line", Bytes("a\r\nbb\0\0\0c\r\n", 11), "a\r\nbbc\r\n" + line, false},
        {"a NUL in UTF-16",
         Bytes("\xFF\xFE"
               "a\0\0\0b\0\r\0\n\0",
               12),
         Bytes("\xFF\xFE"
               "a\0b\0\r\0\n\0",
               10) +
             utf16Line,
         false},
        // Half a unit at the end of a UTF-16 file, which a torn write leaves,
        // is no character: it goes, and the new line stands on a line of its
        // own.
        {"odd last byte, UTF-16 LE",
         Bytes("\xFF\xFE"
               "a\0\r\0\n\0b",
               9),
         Bytes("\xFF\xFE"
               "a\0\r\0\n\0",
               8) +
             utf16Line,
         false},
        {"odd last byte, UTF-16 BE", Bytes("\xFE\xFF\0a\0\r\0\nb", 9),
         Bytes("\xFE\xFF\0a\0\r\0\n", 8) + utf16BeLine, false},
        {"odd last byte after a line without a break, UTF-16 LE",
         Bytes("\xFF\xFE"
               "a\0b",
               5),
         Bytes("\xFF\xFE"
               "a\0\r\0\n\0",
               8) +
             utf16Line,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder_.path()).mkpath("LOG");
        WriteBytes(LogPath(), c.before);
        const ino_t inodeBefore = InodeOf(LogPath());
        Append(15);
        const QByteArray after = ReadBytes(LogPath());
        EXPECT_EQ(after, ByPlainRewrite(c.before, "2013/10/14 08:05:09 15"));
        if (!c.after.isNull()) {
            EXPECT_EQ(after, c.after);
        }
        EXPECT_EQ(InodeOf(LogPath()) == inodeBefore, c.appendsInPlace);
    }
}

// One clock reading chooses the file and dates the line: a midnight that
// passes during the append never puts the new day's line into the old
// day's file.
TEST_F(DayLog, OneClockReadingChoosesFileAndLineAcrossMidnight) {
    const QDateTime beforeMidnight(QDate(2013, 10, 14), QTime(23, 59, 59, 900));
    const QDateTime afterMidnight(QDate(2013, 10, 15), QTime(0, 0, 0, 100));
    clock_.QueueReadings({beforeMidnight, afterMidnight});
    Append(15);
    EXPECT_EQ(clock_.Readings(), 1);
    EXPECT_EQ(fName_, LogPath());
    EXPECT_EQ(ReadBytes(LogPath()), "2013/10/14 23:59:59 15\r\n");
    EXPECT_FALSE(QFileInfo::exists(folder_.path() + "/LOG/20131015.log"));
}

TEST_F(DayLog, SeparatorsAreReadForEveryLine) {
    Append(15);
    separators_ = {".", ":", ","};
    Append(16);
    separators_ = {"", "", "."};
    Append(17);
    EXPECT_EQ(ReadBytes(LogPath()),
              "2013/10/14 08:05:09 15\r\n2013.10.14 08:05:09 16\r\n20131014 080509 17\r\n");
}

TEST_F(DayLog, DeletedFileStartsAgainWithOneLine) {
    Append(15);
    ASSERT_TRUE(QFile::remove(LogPath()));
    Append(16);
    EXPECT_EQ(ReadBytes(LogPath()), "2013/10/14 08:05:09 16\r\n");
}

// A link to a log that does not exist yet: the first append makes the file
// the link leads to, the second extends it, and the link stays.
TEST_F(DayLog, LinkThatLeadsNowhereYetGetsItsFile) {
    QDir(folder_.path()).mkpath("LOG");
    QDir(folder_.path()).mkpath("elsewhere");
    ASSERT_EQ(::symlink("../elsewhere/day.log", QFile::encodeName(LogPath()).constData()), 0);
    Append(15);
    Append(16);
    EXPECT_TRUE(QFileInfo(LogPath()).isSymLink());
    EXPECT_EQ(ReadBytes(folder_.path() + "/elsewhere/day.log"),
              "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:09 16\r\n");
}

// An append to a file exactly as the last append left it does not read it:
// with every read failing, it still extends the file. Anything another
// program did to the file since (an append, a rewrite in place, a
// replace) makes the next append check it whole, and fail here, since it
// cannot read it; and a day's new file is a file it does not know.
TEST_F(DayLog, AFileAsTheLastAppendLeftItIsExtendedUnread) {
    // Where reads cannot be made to fail the test has nothing to show.
    QString noFilter;
    if (!test::RunWithFailingSystemCalls(
            {SYS_read}, EIO, [] {}, noFilter))
        KESTOVA_SKIP(noFilter.toStdString());
    LastAppend last;
    context_.Last = &last;
    QDir(folder_.path()).mkpath("LOG");
    WriteBytes(LogPath(), "2013/10/14 08:00:00 7\n");  // a rewrite, then clean
    Append(15);
    const auto appendUnableToRead = [&]() -> std::optional<QString> {
        std::optional<QString> error;
        QString skipReason;
        const bool ran = test::RunWithFailingSystemCalls(
            {SYS_read, SYS_pread64, SYS_readv}, EIO,
            [&] {
                try {
                    Append(16);
                } catch (const Exception& failure) {
                    error = failure.Message();
                }
            },
            skipReason);
        if (!ran) ADD_FAILURE() << skipReason.toStdString();
        return error;
    };
    EXPECT_EQ(appendUnableToRead(), std::nullopt);
    EXPECT_EQ(appendUnableToRead(), std::nullopt);
    EXPECT_EQ(ReadBytes(LogPath()),
              "2013/10/14 08:00:00 7\r\n2013/10/14 08:05:09 15\r\n2013/10/14 08:05:09 16\r\n"
              "2013/10/14 08:05:09 16\r\n");

    const QString unreadable = QStringLiteral("Cannot open file \"%1\". Input/output error").arg(LogPath());
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a line appended by another program",
         [&] { WriteBytes(LogPath(), ReadBytes(LogPath()) + "2013/10/14 09:00:00 8\n"); }},
        {"the same bytes written again in place", [&] { WriteBytes(LogPath(), ReadBytes(LogPath())); }},
        {"replaced by a file of the same size",
         [&] {
             const QByteArray bytes = ReadBytes(LogPath());
             ASSERT_TRUE(QFile::remove(LogPath()));
             WriteBytes(LogPath(), bytes);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Append(17);  // known again
        // The file system stamps times in ticks of a few milliseconds: a
        // change of the same size within the tick of the append's own write
        // is one that nothing but reading could tell.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        change.make();
        EXPECT_EQ(appendUnableToRead(), unreadable);
    }
    Append(18);
    clock_.AdvanceDays(1);
    EXPECT_EQ(appendUnableToRead(), std::nullopt);  // a new file: nothing to read
    EXPECT_EQ(ReadBytes(folder_.path() + "/LOG/20131015.log"), "2013/10/15 08:05:09 16\r\n");
}

// The file name is set from the first reading even when the append fails.
TEST_F(DayLog, FileNameIsSetWhenTheAppendFails) {
    QDir(folder_.path()).mkpath("LOG/20131014.log");  // a folder where the file should be
    fName_ = "stale";
    try {
        Append(15);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot create file \"%1\". Is a directory").arg(LogPath()));
    }
    EXPECT_EQ(fName_, LogPath());
}

}  // namespace
}  // namespace kestova
