// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Appends to a day log that holds no log at all: a sparse file, random
// bytes, one endless line. The check and the rewrite go through such a file
// a piece at a time, so its size costs no memory, and it ends as the plain
// rewrite of its text would leave it.

#include "core/errors.h"
#include "core/log/day_log.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/memory_measure.h"
#include "tests/support/skip.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

namespace kestova {
namespace {

// Every case here measures memory (memory_measure.h).
#if defined(KESTOVA_TESTS_MEMORY_FIGURES)
using test::ReadBytes;
using test::WriteBytes;

const QByteArray kLine = "2013/10/14 08:05:09 15\r\n";

class DayLogHostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(folder.path()).mkdir("LOG"));
        context.ExecutableFolder = folder.path();
        context.Clock = &clock;
    }
    QString LogPath() const { return folder.path() + "/LOG/20131014.log"; }
    // The append's peak memory in a child process, in kB above its start.
    long PeakGrowthOfAnAppend() {
        return test::PeakGrowthInAChild([&] {
            QString dirName = LogFolderOf(folder.path()), fName;
            AppendLogEntry(context, 15, dirName, fName);
        });
    }
    // The file: `start`, then NULs up to `size` as a hole that takes no
    // disk, then `end`.
    void WriteLog(const QByteArray& start, qint64 size, const QByteArray& end = {}) {
        QFile log(LogPath());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(log.write(start), start.size());
        ASSERT_TRUE(log.resize(size));
        ASSERT_TRUE(log.seek(size));
        ASSERT_EQ(log.write(end), end.size());
    }

    QTemporaryDir folder;
    test::FakeClock clock;
    DayLogContext context;
};

// The plain rule, on the whole text at once.
QByteArray PlainRewrite(const QByteArray& before) {
    const DecodedText decoded = DecodeText(before);
    QByteArray text;
    for (const QString& line : SplitLines(QString(decoded.Text).remove(QChar(u'\0'))))
        text += EncodeTextBody(line + "\r\n", decoded.Encoding);
    return ByteOrderMark(decoded.Encoding) + text +
           EncodeTextBody(QString::fromLatin1(kLine), decoded.Encoding);
}

TEST_F(DayLogHostileFiles, CostOnlyAPieceOfMemoryAndEndRewritten) {
    QByteArray random(8 << 20, Qt::Uninitialized);
    std::mt19937 generator(22);
    for (char& byte : random) byte = char(generator());
    QByteArray utf16Random = "\xFF\xFE" + random;
    utf16Random.chop(1);  // and an odd last byte

    const struct {
        const char* name;
        QByteArray start;
        qint64 size;
        QByteArray end;
        QByteArray after;  // when the plain rewrite of the whole would cost too much here
    } files[] = {
        // A byte outside ASCII, then a quarter of a gigabyte of NULs.
        {"sparse", "\xFF", qint64(256) << 20, {}, "\xFF\r\n" + kLine},
        // Lines on either side of a hole, as a torn write leaves them.
        {"a hole between lines", "a\r\nb", qint64(64) << 20, "c\r\nd\n", "a\r\nbc\r\nd\r\n" + kLine},
        {"a hole in UTF-16",
         QByteArray("\xFF\xFE"
                    "a\0",
                    4),
         qint64(64) << 20, QByteArray("b\0\n\0", 4),
         QByteArray("\xFF\xFE"
                    "a\0b\0\r\0\n\0",
                    10) +
             PlainRewrite("\xFF\xFE").mid(2)},
        {"random bytes", random, random.size(), {}, {}},
        {"random UTF-16", utf16Random, utf16Random.size(), {}, {}},
        {"one endless line", QByteArray(8 << 20, 'x'), 8 << 20, {}, {}},
    };
    // What an append costs a fresh process anyway, on a one-line log.
    WriteLog(kLine, kLine.size());
    const long baseline = PeakGrowthOfAnAppend();
    if (baseline < 0) KESTOVA_SKIP("no peak memory figure in /proc here");
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        WriteLog(file.start, file.size, file.end);
        const long growth = PeakGrowthOfAnAppend();
        EXPECT_LT(growth, baseline + 2 * 1024) << growth << " kB, on a one-line log " << baseline << " kB";
        const QByteArray after = ReadBytes(LogPath());
        if (!file.after.isEmpty())
            EXPECT_EQ(after, file.after);  // the NULs went
        else if (file.start.startsWith("\xFF\xFE"))
            EXPECT_EQ(after, PlainRewrite(file.start.chopped(1)));  // half a unit is no character
        else
            EXPECT_EQ(after, PlainRewrite(file.start));
    }
}
#endif

}  // namespace
}  // namespace kestova
