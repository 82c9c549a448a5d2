// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Files that other programs (or bad luck) leave for the window: the day file
// replaced between two cycles, a log of random bytes and one with a huge line
// opened in the chart, a notes file of random bytes, and the clock stepping
// during an append.

#include "tests/reliability/reliability_fixture.h"
#include "tests/support/file_bytes.h"

#include "platform/chart/chart.h"
#include "platform/widgets/timer.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace kestova::test {
namespace {

const QDate kDay(2013, 10, 14);

QByteArray RandomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i) bytes[i] = char(random.generate());
    return bytes;
}

// Replaces the file as an editor does: a new file renamed over the old one.
void ReplaceByAnotherProgram(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".other");
    WriteBytes(temporary, bytes);
    ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

class ContentFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QTemporaryDir folder;
    TestWindow window{folder.path()};
};

// The next append takes the file as it finds it, also when the new file has
// the very size of the old one, so nothing remembered about it can stand in
// for reading it.
TEST_F(ContentFaults, TheDayFileReplacedBetweenTwoCyclesIsTakenAsFound) {
    window.Cycle();
    window.clock.AdvanceSeconds(60);
    const QByteArray first = ReadBytes(window.LogFile(kDay));
    ASSERT_FALSE(first.isEmpty());

    struct Case {
        const char* name;
        QByteArray replacement;
        QByteArray keptAs;  // how the old lines stand after the append
    };
    QByteArray sameSizeLf = first;
    sameSizeLf.replace("\r\n", "\n ");  // one line, LF break, one blank more
    const Case cases[] = {
        {"same size, LF break", sameSizeLf, sameSizeLf.left(sameSizeLf.size() - 2) + "\r\n \r\n"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + first, "\xEF\xBB\xBF" + first},
        {"no break at the end", first.left(first.size() - 2), first},
        {"empty", "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ReplaceByAnotherProgram(window.LogFile(kDay), test.replacement);
        const QByteArray line = TestWindow::LineAt(window.clock.Now());
        window.Cycle();
        window.clock.AdvanceSeconds(60);
        EXPECT_EQ(ReadBytes(window.LogFile(kDay)), test.keptAs + line);
    }
    EXPECT_TRUE(window.errorBoxes.isEmpty());
}

// The probe cycle reads the clock once for the file and the line: a step
// of the clock, even over midnight, never parts the two.
TEST_F(ContentFaults, TheClockSteppingDuringAnAppendNeverPartsFileAndLine) {
    const QDateTime beforeMidnight(kDay, QTime(23, 59, 59));
    const QDateTime afterMidnight(kDay.addDays(1), QTime(0, 0, 1));
    window.Started();
    window.clock.QueueReadings({beforeMidnight, afterMidnight});
    window.Cycle();
    EXPECT_EQ(ReadBytes(window.LogFile(kDay)), TestWindow::LineAt(beforeMidnight));
    EXPECT_EQ(window.Started().FName(), window.LogFile(kDay));
    EXPECT_FALSE(QFile::exists(window.LogFile(kDay.addDays(1))));
}

// Opened in the chart, a log of random bytes ends in the conversion error of
// one short value text (or in points), and the window goes on: the timer runs
// and the picture can still be drawn.
TEST_F(ContentFaults, LogsOfRandomBytesAndAHugeLineOpenInTheChart) {
    const QString huge = QString(10 * 1024 * 1024, u' ');
    struct Case {
        const char* name;
        QByteArray bytes;
        int points;  // -1: whatever the random bytes give
    };
    const Case cases[] = {
        {"50 MB of random bytes", RandomBytes(50 * 1024 * 1024, 7), -1},
        {"a 10 MB line of blanks after its value",
         "2013/10/14 08:00:00 3\r\n2013/10/14 08:01:00 4" + huge.toLatin1() + "\r\n", 2},
        {"a 10 MB line of letters", "2013/10/14 08:00:00 3\r\n" + QByteArray(10 * 1024 * 1024, 'x'), 1},
    };
    const QRegularExpression conversion(QStringLiteral("^'.{0,5}' is not a valid floating point value\\.?$"),
                                        QRegularExpression::DotMatchesEverythingOption);
    window.Started();
    ASSERT_TRUE(QDir().mkpath(window.LogFolder()));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteBytes(window.LogFile(kDay), test.bytes);
        window.errorBoxes.clear();
        QElapsedTimer elapsed;
        elapsed.start();
        window.Started().btnUpdateGraph->click();
        // Not a timing goal: only that the load ends and does not crawl.
        EXPECT_LT(elapsed.elapsed(), 30'000);
        for (const QString& box : window.errorBoxes) {
            EXPECT_TRUE(conversion.match(box).hasMatch()) << box.left(200).toStdString();
        }
        EXPECT_LE(window.errorBoxes.size(), 1);
        if (test.points >= 0) {
            EXPECT_EQ(window.Started().Series1->Count(), test.points);
        }
        EXPECT_TRUE(window.Started().Timer1->Enabled());

        window.Started().ActionGrabarGrafico->trigger();
        EXPECT_LE(window.errorBoxes.size(), 1) << "the chart of what was read must still export";
        EXPECT_TRUE(QFile::exists(window.LogFolder() + QStringLiteral("/20131014.jpg")));
    }
    // The cycles go on over the damaged file too.
    const qsizetype before = QFileInfo(window.LogFile(kDay)).size();
    window.Cycle();
    EXPECT_GT(QFileInfo(window.LogFile(kDay)).size(), before);
}

// A notes file of random bytes (no mark) comes back byte for byte when it
// holds neither NUL nor a lone CR or LF; otherwise exactly as the page's rule
// makes it: cut at the first NUL, every break a CR LF.
TEST(NotesFaults, ANotesFileOfRandomBytesRoundTrips) {
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        TestWindow window(folder.path());
        QByteArray bytes = RandomBytes(1024 * 1024, seed);
        // No byte-order mark: the 8-bit code page, invalid bytes included.
        if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
            bytes[0] = 'a';
        QByteArray expected = bytes;
        if (seed == 1) {
            // The byte stream as it is, breaks made CR LF, NUL taken out.
            bytes.replace('\0', 'z').replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
            expected = bytes;
        } else {
            const qsizetype nul = expected.indexOf('\0');
            if (nul >= 0) expected.truncate(nul);
            expected.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
        }
        WriteBytes(window.NotesPath(), bytes);
        window.Started();
        window.Started().SaveNotes();
        EXPECT_TRUE(ReadBytes(window.NotesPath()) == expected) << "the notes differ after a load and a save";
        EXPECT_TRUE(window.errorBoxes.isEmpty()) << window.errorBoxes.join(u'|').left(300).toStdString();
    }
}

}  // namespace
}  // namespace kestova::test
