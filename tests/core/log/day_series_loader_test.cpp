// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/day_series_loader.h"

#include "core/errors.h"
#include "core/log/timer_switch.h"
#include "core/text/text_file.h"
#include "tests/support/memory_measure.h"
#include "tests/support/skip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <random>

#include <optional>
#include <vector>

namespace kestova {
namespace {

// Tests how a day's log file becomes labelled chart points, from the file on disk to the number
// rule behind a single value. A recorder stands in for both the timer and the series, so one load
// leaves a single event sequence, its points and an optional error message to compare. Table cases
// state the expected points outright, while the byte cases run the same bytes through the file
// loader and through the text decoder and require equal results. Further tests cover a locked
// file, a folder in the file's place, reserved room and peak memory. The fixture gives each test
// its own temporary folder, and a log must be written there before the load that reads it.
struct Point {
    double value;
    QString label;
    friend bool operator==(const Point&, const Point&) = default;
};

// Records the calls of the timer and the series in one sequence, so the
// order of disabling, emptying, adding and enabling can be checked.
struct Recorder : TimerSwitch, DaySeriesSink {
    // Shared by both interfaces. Two separate lists could not show whether the series was emptied
    // before or after the timer was disabled.
    std::vector<QString> events;
    std::vector<Point> points;
    // Stays nullopt until Reserve is called, so a load that never asks for room differs from one
    // that asks for 0.
    std::optional<qsizetype> reserved;
    // Once a point comes with another color this stays false, whatever follows. It is also true
    // when no point was added.
    bool colorAlwaysSeries = true;

    void SetEnabled(bool enabled) override { events.push_back(enabled ? "enable" : "disable"); }
    // Really empties the points, so that a point left from before a load shows up in the
    // comparison if the loader forgets to clear.
    void Clear() override {
        events.push_back("clear");
        points.clear();
    }
    void Reserve(qsizetype count) override {
        events.push_back("reserve");
        reserved = count;
    }
    void Add(double value, const QString& label, uint32_t color) override {
        events.push_back("add");
        points.push_back({value, label});
        colorAlwaysSeries = colorAlwaysSeries && color == clTeeColor;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Point.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Point& p, std::ostream* os) {
    *os << p.value << " " << p.label.toStdString();
}

// The date must agree with the file name in LogPath. The time of day has no part in that name.
const QDateTime kDay(QDate(2013, 10, 14), QTime(8, 5, 9));

class DaySeriesLoader : public ::testing::Test {
protected:
    QString LogPath() const { return temp.path() + "/LOG/20131014.log"; }
    // Creates the folder on demand, so a test that never calls this has no LOG folder either.
    // Opening with WriteOnly truncates, so a second call replaces the earlier log. The file object
    // closes on return, which puts the bytes on disk before a load reads them. A failed
    // ASSERT_TRUE leaves only this helper, not the calling test.
    void WriteLog(const QByteArray& bytes) {
        QDir().mkpath(temp.path() + "/LOG");
        QFile file(LogPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Loads the day; returns the error message, if any.
    std::optional<QString> Load(Recorder& recorder, const QString& decimal = ".") {
        try {
            // The one recorder is passed as the timer and as the series, which is what merges
            // their calls into one sequence. Only Exception is turned into a message; anything
            // else thrown escapes and fails the test.
            LoadDayChart(temp.path(), kDay, decimal, dirName, recorder, recorder);
        } catch (const Exception& error) {
            return error.Message();
        }
        return std::nullopt;
    }
    // Holds for loads that succeed and loads that fail. With "enable" last and counted once, no
    // call can follow the enabling and the timer cannot have been enabled in the middle.
    static void ExpectTimerAroundEverything(const Recorder& recorder) {
        // The shortest sequence is disable, clear, enable. The check comes first because the lines
        // below index into the vector.
        ASSERT_GE(recorder.events.size(), 3u);
        EXPECT_EQ(recorder.events.front(), "disable");
        EXPECT_EQ(recorder.events[1], "clear");
        EXPECT_EQ(recorder.events.back(), "enable");
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "enable"), 1);
    }

    QTemporaryDir temp;
    // Filled by the loader with the folder of the log, not by the fixture.
    QString dirName;
};

struct LoadCase {
    const char* name;
    std::optional<QByteArray> file;  // nullopt: no log file for the day
    QString decimal;
    // With an error set, these are the points added before the line that failed, since a load does
    // not take them back.
    std::vector<Point> points;
    // nullopt means that the load must finish without an exception.
    std::optional<QString> error;
};

// Writes the byte order mark and then the text by 16-bit units. A character outside the basic
// plane would go out as its two surrogates, which is valid UTF-16.
QByteArray Utf16(const QString& text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        // For '2', U+0032, low is 0x32 and high is 0x00, so little endian gives 32 00 and big
        // endian 00 32.
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        // The length of 1 is given explicitly because the high byte of an ASCII character is NUL,
        // and a plain C string would end there and lose it.
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                              : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

// Must be defined above the case table: the table is built from it during static initialization,
// which runs in order of definition within a file.
const QString kTwoLines = "2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 -1\r\n";
// The label is the hour and minute as they stand in the line; the seconds are left out.
const std::vector<Point> kTwoPoints{{15, "08:05"}, {-1, "08:06"}};
// The full message is compared, with the rejected text in quotes. A line too short to have a value
// is reported with an empty pair of quotes.
QString Invalid(const QString& text) {
    return "'" + text + "' is not a valid floating point value";
}

// The expectations follow from fixed columns, counted from 1: the label is columns 12 to 16 and
// the value is the five characters from column 21, trimmed. So "123456" is read as 12345, and "15
// ms" is rejected whole because it fits in the five. Separators are not checked, which is why
// "08h06" is a valid label. Points keep the order of the file, repeated times included, and the
// first bad line ends the load: in EmptyThirdLine the good fourth line adds nothing.
const LoadCase kCases[] = {
    {"NoFile", std::nullopt, ".", {}, std::nullopt},
    {"EmptyFile", QByteArray(), ".", {}, std::nullopt},
    {"FailedProbe", "2013/10/14 08:05:09 -1\r\n", ".", {{-1, "08:05"}}, std::nullopt},
    {"FiveDigits", "2013/10/14 08:05:09 12345\r\n", ".", {{12345, "08:05"}}, std::nullopt},
    {"SixDigitsReadAsFive", "2013/10/14 08:05:09 123456\r\n", ".", {{12345, "08:05"}}, std::nullopt},
    {"EmptyThirdLine", (kTwoLines + "\r\n2013/10/14 08:08:09 7\r\n").toLatin1(), ".", kTwoPoints,
     Invalid("")},
    {"ShortLine", (kTwoLines + "2013/10/14 08:07\r\n").toLatin1(), ".", kTwoPoints, Invalid("")},
    {"LettersAfterNumber", (kTwoLines + "2013/10/14 08:07:09 15 ms\r\n").toLatin1(), ".", kTwoPoints,
     Invalid("15 ms")},
    {"CommaUnderComma", "2013/10/14 08:05:09 12,5\r\n", ",", {{12.5, "08:05"}}, std::nullopt},
    {"PointUnderComma", "2013/10/14 08:05:09 12.5\r\n", ",", {}, Invalid("12.5")},
    {"PointUnderPoint", "2013/10/14 08:05:09 12.5\r\n", ".", {{12.5, "08:05"}}, std::nullopt},
    {"CommaUnderPoint", "2013/10/14 08:05:09 12,5\r\n", ".", {}, Invalid("12,5")},
    {"OtherSeparators",
     "2013.10.14 08.05.09 15\r\n2013-10-14 08h06h09 16\r\n",
     ".",
     {{15, "08.05"}, {16, "08h06"}},
     std::nullopt},
    {"UnsortedAndRepeatedTimes",
     "2013/10/14 10:00:00 1\r\n2013/10/14 09:00:00 2\r\n2013/10/14 09:00:00 3\r\n",
     ".",
     {{1, "10:00"}, {2, "09:00"}, {3, "09:00"}},
     std::nullopt},
    {"Utf8Mark", ("\xEF\xBB\xBF" + kTwoLines).toLatin1(), ".", kTwoPoints, std::nullopt},
    {"Utf16LittleEndianMark", Utf16(kTwoLines, true), ".", kTwoPoints, std::nullopt},
    {"Utf16BigEndianMark", Utf16(kTwoLines, false), ".", kTwoPoints, std::nullopt},
    // A torn write's odd last byte is half a unit, no character: no line.
    {"Utf16LittleEndianOddLastByte", Utf16(kTwoLines, true) + "A", ".", kTwoPoints, std::nullopt},
    {"Utf16BigEndianOddLastByte", Utf16(kTwoLines, false) + "A", ".", kTwoPoints, std::nullopt},
    {"Utf16OddLastByteAfterALineWithoutABreak", Utf16(kTwoLines.chopped(2), true) + "A", ".", kTwoPoints,
     std::nullopt},
    {"NoFinalBreak", "2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 -1", ".", kTwoPoints, std::nullopt},
    {"LoneBreaks", "2013/10/14 08:05:09 15\n2013/10/14 08:06:09 -1\r", ".", kTwoPoints, std::nullopt},
    {"ControlCharactersTrimmed", "2013/10/14\t08:05\t09\t\t15\t\r\n", ".", {{15, "08:05"}}, std::nullopt},
    {"BeyondDouble", (kTwoLines + "2013/10/14 08:07:09 1E999\r\n").toLatin1(), ".", kTwoPoints,
     Invalid("1E999")},
};

// Prints the name only; otherwise a failure would dump the whole case as bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class DaySeriesLoaderCases : public DaySeriesLoader, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(DaySeriesLoaderCases, LoadsPointsAndEnablesTimerAgain) {
    const LoadCase& c = GetParam();
    // Skipped for nullopt, which is a different case from an empty file: that one exists with 0
    // bytes.
    if (c.file) WriteLog(*c.file);
    Recorder recorder;
    recorder.points.push_back({99, "old"});  // the series must be emptied
    EXPECT_EQ(Load(recorder, c.decimal), c.error);
    EXPECT_EQ(recorder.points, c.points);
    EXPECT_TRUE(recorder.colorAlwaysSeries);
    // Expected in the cases without a file or with an error too, so the folder has to be set
    // before anything can end the load.
    EXPECT_EQ(dirName, temp.path() + "/LOG");
    ExpectTimerAroundEverything(recorder);
}

INSTANTIATE_TEST_SUITE_P(Table, DaySeriesLoaderCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An flock lock belongs to the open file description. The loader opens the file anew, so the lock
// held here conflicts with its own even though both are in one process.
TEST_F(DaySeriesLoader, FileLockedByWriterGivesOpenErrorAndTimerRunsAgain) {
    WriteLog(kTwoLines.toLatin1());
    const int writer = ::open(QFile::encodeName(LogPath()).constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    Recorder recorder;
    // Must run before the close below, which releases the lock.
    const std::optional<QString> error = Load(recorder);
    ::close(writer);
    ASSERT_TRUE(error);
    // Only the start is compared; the text after it is left open.
    EXPECT_TRUE(error->startsWith("Cannot open file \"" + LogPath() + "\". ")) << error->toStdString();
    EXPECT_TRUE(recorder.points.empty());
    ExpectTimerAroundEverything(recorder);
}

// "bad" is shorter than 21 columns, so its value is empty and the load stops with the two earlier
// points in place.
TEST_F(DaySeriesLoader, FreshLoadAfterAnErrorStartsFromAnEmptySeries) {
    WriteLog((kTwoLines + "bad\r\n").toLatin1());
    Recorder recorder;
    EXPECT_EQ(Load(recorder), Invalid(""));
    EXPECT_EQ(recorder.points, kTwoPoints);

    WriteLog("2013/10/14 09:00:00 4\r\n");
    // Only the events are reset, so that the check of a single "enable" sees the second load
    // alone. The two old points stay on purpose: the loader itself has to remove them.
    recorder.events.clear();
    EXPECT_EQ(Load(recorder), std::nullopt);
    EXPECT_EQ(recorder.points, (std::vector<Point>{{4, "09:00"}}));
    ExpectTimerAroundEverything(recorder);
}

TEST_F(DaySeriesLoader, FolderInPlaceOfTheFileIsNoLog) {
    // Makes a directory with the very name of the log file. It must count as a missing log, not as
    // a file that cannot be opened.
    QDir().mkpath(LogPath());
    Recorder recorder;
    EXPECT_EQ(Load(recorder), std::nullopt);
    EXPECT_TRUE(recorder.points.empty());
    ExpectTimerAroundEverything(recorder);
}

// A day at a 1 s interval, in its shortest form: one-digit values, LF only.
QByteArray FullDayAtOneSecond() {
    QByteArray bytes;
    // Second 3661 becomes 01:01:01. A line takes 22 bytes, so the day is 86400 * 22 = 1900800
    // bytes long.
    for (int second = 0; second < 86400; ++second)
        bytes +=
            QString::asprintf("2013/10/14 %02d:%02d:%02d 7\n", second / 3600, second / 60 % 60, second % 60)
                .toLatin1();
    return bytes;
}

TEST_F(DaySeriesLoader, ReservesRoomForAWholeDayButNotForJustAnyLargeFile) {
    const QByteArray day = FullDayAtOneSecond();
    const struct {
        const char* name;
        QByteArray file;
        size_t points;
        // Inclusive bounds for the reserved count. At 22 bytes a line, the 8388608 bytes of junk
        // would make room for about 381300 points, far above the limit of 200000, so the size of a
        // file alone must not decide. The day still needs its full 86400.
        qsizetype least, most;
    } files[] = {
        {"bytes", day, 86400, 86400, 200000},
        {"UTF-16", Utf16(QString::fromLatin1(day), true), 86400, 86400, 200000},
        // 8 MB of no log at all: one line without a value.
        {"junk", QByteArray(8 << 20, 'x'), 0, 0, 200000},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        WriteLog(file.file);
        Recorder recorder;
        // The returned message is dropped because the junk holds no number; what counts here is
        // the room asked for.
        Load(recorder);
        EXPECT_EQ(recorder.points.size(), file.points);
        // Guards the dereferences below, which need a value.
        ASSERT_TRUE(recorder.reserved);
        EXPECT_GE(*recorder.reserved, file.least);
        EXPECT_LE(*recorder.reserved, file.most);
        // Room is asked for before the first point, once.
        const auto reserve = std::find(recorder.events.begin(), recorder.events.end(), "reserve");
        // When no point was added, as with the junk, the search for "add" gives the end of the
        // list, and the comparison still holds.
        EXPECT_LT(reserve - recorder.events.begin(),
                  std::find(recorder.events.begin(), recorder.events.end(), "add") - recorder.events.begin());
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "reserve"), 1);
    }
}

// Counts the points without keeping them, so the load's own memory is what
// a child process's peak shows.
struct CountingSeries : TimerSwitch, DaySeriesSink {
    // A plain counter, so the memory of stored points cannot hide what the loader itself uses.
    qsizetype points = 0;
    void SetEnabled(bool) override {}
    void Clear() override { points = 0; }
    void Add(double, const QString&, uint32_t) override { ++points; }
};

#if defined(KESTOVA_TESTS_MEMORY_FIGURES)
// How far a load of the day raises the peak of a fresh process above what
// it held before, in kB; -1 when the system cannot tell.
long PeakGrowthOfALoad(const QString& base) {
    // A peak never falls again within a process, so each measurement needs a child of its own;
    // otherwise a large load would cover up the ones after it.
    return kestova::test::PeakGrowthInAChild([&] {
        CountingSeries series;
        QString dirName;
        LoadDayChart(base, kDay, ".", dirName, series, series);
    });
}

// Files that hold no log: what they hold after their first line must cost
// no memory, however large they are.
TEST_F(DaySeriesLoader, HostileFilesCostOnlyAPieceOfMemory) {
    QDir().mkpath(temp.path() + "/LOG");
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    const auto random = [] {
        std::mt19937 generator(15);
        // Left uninitialized because the loop below overwrites all the bytes.
        QByteArray bytes(64 << 20, Qt::Uninitialized);
        for (char& byte : bytes) byte = char(generator());
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray start;
        qint64 size;  // the rest up to this size is a hole: NULs that take no disk
    } files[] = {
        // A byte outside ASCII, then a gigabyte of NULs.
        {"sparse", "\xFF", qint64(1) << 30},
        {"random bytes", random(), 64 << 20},
        // One line without a break: only its start is ever looked at.
        {"one endless line", QByteArray(64 << 20, 'x'), 64 << 20},
    };
    // What a load costs a fresh process anyway (its first touches of the
    // heap, of Qt's and the C library's data), measured on a one-line log.
    WriteLog("2013/10/14 08:05:09 15\r\n");
    // Taken before the large files, as the figure they are compared with. A negative value means
    // that no peak can be read, and the test is skipped rather than passed.
    const long baseline = PeakGrowthOfALoad(temp.path());
    if (baseline < 0) KESTOVA_SKIP("no peak memory figure in /proc here");
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        {
            // The inner block closes the file before the child loads it, so no bytes are left in
            // this object's buffer.
            QFile log(LogPath());
            ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(log.write(file.start), file.start.size());
            // Grows only the sparse file, from 1 byte to 1 GiB. The other two already have their
            // full size.
            ASSERT_TRUE(log.resize(file.size));
        }
        const long growth = PeakGrowthOfALoad(temp.path());
        // The series holds no points of these; the load's own buffers are a
        // piece of bytes and its text.
        EXPECT_LT(growth, baseline + 2 * 1024) << growth << " kB, a one-line log " << baseline << " kB";
    }
    QFile::remove(LogPath());
}
#endif

// A log of ASCII bytes (with a UTF-8 mark or none) is read from its bytes
// directly; whatever they hold, the series must be the one its decoded text
// gives, error included.
struct BytesCase {
    const char* name;
    QByteArray file;
    // Cases that do not depend on the separator can leave it out.
    QString decimal = ".";
};

class DaySeriesLoaderBytes : public DaySeriesLoader, public ::testing::WithParamInterface<BytesCase> {};

// No expected points are listed: the decoded text is the reference, so a case needs only its
// bytes. The two routes must agree on the points before an error as well as on its message.
TEST_P(DaySeriesLoaderBytes, GivesTheSeriesOfTheDecodedText) {
    const BytesCase& c = GetParam();
    WriteLog(c.file);
    Recorder loaded;
    const std::optional<QString> error = Load(loaded, c.decimal);

    Recorder decoded;
    std::optional<QString> decodedError;
    try {
        // Bypasses the file and the timer: the bytes are decoded whole and their lines go straight
        // to the second recorder.
        AddDayPoints(DecodeText(c.file).Text, c.decimal, decoded);
    } catch (const Exception& e) {
        decodedError = e.Message();
    }
    EXPECT_EQ(error, decodedError);
    EXPECT_EQ(loaded.points, decoded.points);
    // A loader that meets a byte outside ASCII late in the file must go on from there. Clearing
    // and starting over would give the same points but a second "clear".
    EXPECT_EQ(std::count(loaded.events.begin(), loaded.events.end(), "clear"), 1);
    // Every case has lines before anything that stops it.
    EXPECT_FALSE(loaded.points.empty());
}

template <size_t N>
QByteArray Bytes(const char (&text)[N]) {
    // N counts the terminator of the literal, so Bytes("\0") has N = 2 and gives one NUL byte. A
    // conversion from a plain C string would stop at the first NUL.
    return QByteArray(text, N - 1);  // NULs included
}

// A log read a piece at a time must not see the pieces: lines are put across
// the reader's 64 KiB boundaries here. The first line is padded with blanks
// after its value so that the line break that follows starts at byte `at`.
QByteArray PaddedLinesWithBreakAt(qsizetype at, const QByteArray& lineBreak, const QByteArray& after) {
    QByteArray bytes = "2013/10/14 08:05:09 15";
    // `at` must be at least 22, the length of the first line. For 65535 this adds 65513 blanks;
    // they lie after the value and do not change it.
    bytes += QByteArray(at - bytes.size(), ' ');
    bytes += lineBreak;
    // The minute runs from 06 to 55 and then repeats, which keeps it at two digits. Lines have at
    // least 23 bytes, so the 4000 of them exceed 92000 bytes and reach beyond one more piece.
    // `after` follows them at the very end, not right behind the padded line.
    for (int second = 0; second < 4000; ++second)
        bytes += QString::asprintf("2013/10/14 08:%02d:%02d %d\r\n", 6 + second / 60 % 50, second % 60,
                                   second % 97)
                     .toLatin1();
    return bytes + after;
}

QByteArray ManyLines(int count, const char* lineBreak = "\r\n") {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes +=
            QString::asprintf("2013/10/14 %02d:%02d:%02d %d", i / 3600 % 24, i / 60 % 60, i % 60, i % 1000)
                .toLatin1() +
            lineBreak;
    return bytes;
}

// Has to equal the size of the reader's pieces. With another value the boundary cases would still
// pass but no longer put their breaks on a boundary.
constexpr qsizetype kPiece = 64 * 1024;

// Literals are split after an escape where the next character would join it: "\xA9" followed by 8
// would be read as one longer hex escape, and "\0" followed by 2013 as an octal one. In the
// boundary cases a break at kPiece - 1 leaves the CR as the last byte of the first piece and the
// LF as the first of the second. At kPiece - 2 the CR LF fills that piece exactly, and the mark's
// bytes open the next.
const BytesCase kBytesCases[] = {
    {"CrLf", "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:10 16\r\n2013/10/14 08:06:00 -1\r\n"},
    {"Lf", "2013/10/14 08:05:09 15\n2013/10/14 08:05:10 16\n2013/10/14 08:06:00 -1\n"},
    {"LoneCr", "2013/10/14 08:05:09 15\r2013/10/14 08:05:10 16\r2013/10/14 08:06:00 -1\r"},
    {"MixedBreaks",
     "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:10 16\n2013/10/14 08:06:00 -1\r"
     "2013/10/14 08:06:01 3\n\r2013/10/14 08:06:02 4\r\n"},
    {"NoFinalBreak", "2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 9"},
    {"NulBetweenLines", Bytes("2013/10/14 08:05:09 15\r\n\0"
                              "2013/10/14 08:06:09 9\r\n")},
    {"NulInsideAValue", Bytes("2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 1\0"
                              "5\r\nx\r\n")},
    {"NonAsciiAfterNul", Bytes("2013/10/14 08:05:09 15\r\n\0\xFF\xFE\x80\r\n")},
    {"ShortLines", "2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 \r\n"},
    {"LineEndingInTheLabel", "2013/10/14 08:05:09 15\r\n2013/10/14 08:\r\n"},
    {"BlankAndControlPadding",
     "2013/10/14 08:05:09    7 \r\n2013/10/14\t\x01\x02:05\x1f"
     "09\t\x0b"
     "15\x7f\r\n2013/10/14  8:07:09 \t-3\t\r\n"},
    {"SignsAndFiveDigits",
     "2013/10/14 08:05:09 +7\r\n2013/10/14 08:05:10 -15\r\n2013/10/14 08:05:11 123456\r\n"},
    {"DecimalValue", "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:10 1.5\r\n2013/10/14 08:05:11 1E2\r\n"},
    {"DecimalCommaUnderComma", "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:10 12,5\r\n", ","},
    {"DecimalPointUnderComma", "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:10 12.5\r\n", ","},
    {"LettersForValue", "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:10 abc\r\n2013/10/14 08:05:11 3\r\n"},
    {"LoneSign", "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:10 -\r\n"},
    {"EmptyLineInBetween", "2013/10/14 08:05:09 15\r\n\r\n2013/10/14 08:05:11 3\r\n"},
    {"Utf8Mark",
     "\xEF\xBB\xBF"
     "2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 -1\r\n"},
    {"Utf8MarkTwice",
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 -1\r\n"},
    // Two bytes of one character shift the later columns of their line.
    {"Utf8CharacterInALabel",
     "2013/10/14 08:05:09 15\r\n2013/10/14 \xC3\xA9"
     "8:06:09 16\r\n"},
    // Past the last whole block of sixteen bytes.
    {"Utf8CharacterAtTheEnd", "2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 5\xC3\xA9"},
    {"InvalidByteInALabel",
     "2013/10/14 08:05:09 15\r\n2013/10/14 08:\xE9"
     "6:09 16\r\n"},
    {"Utf16LittleEndian", Utf16("2013/10/14 08:05:09 15\r\n2013/10/14 08:06:09 1.5\n", true)},
    {"Utf16BigEndian", Utf16("2013/10/14 08:05:09 15\r2013/10/14 08:06:09 x\r\n", false)},
    {"CrLfSplitBetweenPieces", PaddedLinesWithBreakAt(kPiece - 1, "\r\n", "")},
    {"LoneCrEndingAPiece", PaddedLinesWithBreakAt(kPiece - 1, "\r", "")},
    {"LfEndingAPiece", PaddedLinesWithBreakAt(kPiece - 1, "\n", "")},
    {"LoneCrStartingAPiece", PaddedLinesWithBreakAt(kPiece, "\r", "")},
    {"EmptyLineAfterCrEndingAPiece", PaddedLinesWithBreakAt(kPiece - 1, "\r\n\r\n", "")},
    {"LineLongerThanAPiece", PaddedLinesWithBreakAt(3 * kPiece + 5, "\r\n", "")},
    {"ManyPiecesOfLoneCrs", ManyLines(20000, "\r")},
    {"ManyPiecesWithMarkNoFinalBreak", "\xEF\xBB\xBF" + ManyLines(20000).chopped(2)},
    {"NonAsciiInALaterPiece", ManyLines(10000) +
                                  "2013/10/14 \xC3\xA9"
                                  "8:06:09 16\r\n" +
                                  ManyLines(10)},
    {"NonAsciiAtTheVeryEnd", ManyLines(10000) + "\x80"},
    {"NonAsciiRightAfterCrEndingAPiece", PaddedLinesWithBreakAt(kPiece - 1,
                                                                "\r\n2013/10/14 \xC3\xA9"
                                                                "8:06:09 16\r\n",
                                                                "")},
    // The mark's bytes in the middle of a file are a character of its text.
    {"Utf8MarkStartingALaterPiece", PaddedLinesWithBreakAt(kPiece - 2,
                                                           "\r\n\xEF\xBB\xBF"
                                                           "2013/10/14 08:06:09 16\r\n",
                                                           "")},
    {"InvalidBytesInALaterPieceUnderUtf8Mark", "\xEF\xBB\xBF" + ManyLines(10000) +
                                                   "2013/10/14 08:\xE9"
                                                   "6:09 16\r\n"},
    {"NulInALaterPiece", ManyLines(10000) +
                             Bytes("2013/10/14 08:06:09 1\0"
                                   "5\r\n") +
                             ManyLines(10)},
    {"NonAsciiAfterANulInALaterPiece", ManyLines(10000) + Bytes("\0") + ManyLines(5000) + "\xFF\r\n"},
    {"DecimalValueInALaterPiece", ManyLines(10000) + "2013/10/14 08:05:10 1.5\r\n" + ManyLines(10)},
    {"LettersForValueInALaterPiece", ManyLines(10000) + "2013/10/14 23:59:59 abc\r\n" + ManyLines(10)},
    // More points than the loader hands over at once, all with one label.
    {"LongRunOfOneLabel", QByteArray("2013/10/14 08:05:09 15\r\n").repeated(5000)},
};

// Prints the name alone, as some of these files are hundreds of kilobytes long.
void PrintTo(const BytesCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, DaySeriesLoaderBytes, ::testing::ValuesIn(kBytesCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    QString text;
    QString decimal;
    std::optional<double> value;  // nullopt: the conversion error
};

// The quotes make empty texts and inner blanks visible in a failure message.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.text.toStdString() << "\" under \"" << c.decimal.toStdString() << '"';
}

class DecimalNumberRule : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DecimalNumberRule, AcceptsExactlyTheDecimalForms) {
    const NumberCase& c = GetParam();
    if (c.value) {
        // Allows a difference of a few units in the last place, which fractions such as 0.01 may
        // need.
        EXPECT_DOUBLE_EQ(StrToFloat(c.text, c.decimal), *c.value) << c.text.toStdString();
    } else {
        try {
            StrToFloat(c.text, c.decimal);
            // Reached only if the conversion returned instead of throwing. Just EConvertError is
            // caught, so an exception of an unrelated type fails the test as well.
            ADD_FAILURE() << "accepted " << c.text.toStdString();
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), Invalid(c.text));
        }
    }
}

// Digits may be missing on one side of the separator or on both, so "." is 0, and an exponent
// without digits counts as none, so "2E" is 2. A result too small becomes 0, while one too large
// is an error: 1E-999 passes and 1E999 does not. 0E999 is still 0. Group separators, hexadecimal,
// "inf", "NaN" and digits from outside ASCII are rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalNumberRule,
    ::testing::Values(NumberCase{"15", ".", 15}, NumberCase{"-1", ".", -1}, NumberCase{"+7", ".", 7},
                      NumberCase{".5", ".", 0.5}, NumberCase{"5.", ".", 5}, NumberCase{".", ".", 0},
                      NumberCase{"1E3", ".", 1000}, NumberCase{"1e-2", ".", 0.01}, NumberCase{"2E", ".", 2},
                      NumberCase{"2E+", ".", 2}, NumberCase{"1E-999", ".", 0}, NumberCase{"0E999", ".", 0},
                      NumberCase{"-0.5", ",", std::nullopt}, NumberCase{"-0,5", ",", -0.5},
                      NumberCase{"3.5", "ab", 3.5}, NumberCase{"3.5", "", std::nullopt},
                      NumberCase{"", ".", std::nullopt}, NumberCase{"-", ".", std::nullopt},
                      NumberCase{"E5", ".", std::nullopt}, NumberCase{"1,000", ".", std::nullopt},
                      NumberCase{"1.000.5", ".", std::nullopt}, NumberCase{"0x10", ".", std::nullopt},
                      NumberCase{"inf", ".", std::nullopt}, NumberCase{"NaN", ".", std::nullopt},
                      NumberCase{"1E999", ".", std::nullopt}, NumberCase{"-1E999", ".", std::nullopt},
                      NumberCase{"1 5", ".", std::nullopt}, NumberCase{"++1", ".", std::nullopt},
                      NumberCase{QString::fromUtf8("\xd9\xa3"), ".", std::nullopt}));

}  // namespace
}  // namespace kestova
