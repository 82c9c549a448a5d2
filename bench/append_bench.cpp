// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One daily-log append to a file of a day's lines at a 60 s interval (1,440)
// and at a 1 s interval (86,400), flush to disk included, beside the bare
// append of the same 24 bytes (open, write, fdatasync, close) to the same
// file: the physical limit. A clean file that the last append left takes
// the in-place append unread, as the probe cycle's appends do; one it does
// not know yet is checked whole first (the first append after a start); a
// file with LF breaks forces the whole rewrite. The
// counters, per append, from /proc/self/io: written_bytes is what the append
// handed to write() (wchar), disk_bytes what it sent towards the disk
// (write_bytes, which the kernel counts in whole 4 KiB pages). The appends
// open the log relative to the files' folder held open, as the program
// does. The pair "InMemory" runs on /dev/shm (a tmpfs), where the flush
// costs nothing and the append's own work shows.
//
// The pairs (AppendBesideBare/disk and /tmpfs) time our append and the bare
// one in turns, round by round, so that a flush that swings between 0.15 and
// 4 ms within minutes falls on both alike: the time is ours, bare_us the
// bare append's in the same rounds, ratio the one over the other.

#include "core/log/day_log.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <string>

namespace {

const QDateTime kNoon(QDate(2013, 10, 14), QTime(12, 0, 0));

class FixedClock : public kestova::Clock {
public:
    QDateTime Now() const override { return kNoon; }
};

long long IoCounter(const std::string& name) {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == name) return value;
    return 0;
}

QByteArray DayOfLines(int lines, const char* lineBreak) {
    QByteArray bytes;
    bytes.reserve(lines * 26);
    for (int i = 0; i < lines; ++i) {
        const QTime time = QTime(0, 0).addSecs(i % 86400);
        bytes += "2013/10/14 " + time.toString("hh:mm:ss").toLatin1() + " " +
                 QByteArray::number(10 + i % 90) + lineBreak;
    }
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

enum class Start { Known, Unknown, ForcesRewrite };

// Beside the build, on the machine's disk (not a tmpfs), so that the flush
// reaches a device; or in memory.
QString BenchFolderIn(bool inMemory) {
    return (inMemory ? QStringLiteral("/dev/shm") : QDir::currentPath()) + "/append-bench-XXXXXX";
}

void Append(benchmark::State& state, Start start) {
    QTemporaryDir folder(BenchFolderIn(false));
    QDir(folder.path()).mkdir("LOG");
    const QString path = folder.path() + "/LOG/20131014.log";
    const bool forceRewrite = start == Start::ForcesRewrite;
    const QByteArray bytes = DayOfLines(static_cast<int>(state.range(0)), forceRewrite ? "\n" : "\r\n");
    WriteFile(path, bytes);

    FixedClock clock;
    kestova::DayLogContext context;
    context.ExecutableFolder = folder.path();
    context.Clock = &clock;
    const int held = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held < 0) qFatal("cannot open %s", qPrintable(folder.path()));
    context.Folder = held;
    kestova::LastAppend last;
    if (start == Start::Known) context.Last = &last;
    QString dirName = kestova::LogFolderOf(folder.path());
    QString fName;
    if (start == Start::Known) kestova::AppendLogEntry(context, 15, dirName, fName);

    long long diskBytes = 0, writtenBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (forceRewrite) WriteFile(path, bytes);
        const long long diskBefore = IoCounter("write_bytes:"), writtenBefore = IoCounter("wchar:");
        state.ResumeTiming();

        kestova::AppendLogEntry(context, 15, dirName, fName);

        state.PauseTiming();
        diskBytes += IoCounter("write_bytes:") - diskBefore;
        writtenBytes += IoCounter("wchar:") - writtenBefore;
        state.ResumeTiming();
    }
    state.counters["written_bytes"] =
        benchmark::Counter(static_cast<double>(writtenBytes), benchmark::Counter::kAvgIterations);
    state.counters["disk_bytes"] =
        benchmark::Counter(static_cast<double>(diskBytes), benchmark::Counter::kAvgIterations);
    ::close(held);
}

void CleanFile(benchmark::State& state) {
    Append(state, Start::Known);
}
void CleanFileNotYetKnown(benchmark::State& state) {
    Append(state, Start::Unknown);
}
void FileThatForcesRewrite(benchmark::State& state) {
    Append(state, Start::ForcesRewrite);
}
// Without the counters, whose pauses would cost more than the append on a
// tmpfs: timed as the bare loop is.
void CleanFileInMemory(benchmark::State& state) {
    QTemporaryDir folder(BenchFolderIn(true));
    QDir(folder.path()).mkdir("LOG");
    WriteFile(folder.path() + "/LOG/20131014.log", DayOfLines(static_cast<int>(state.range(0)), "\r\n"));
    FixedClock clock;
    kestova::LastAppend last;
    kestova::DayLogContext context;
    context.ExecutableFolder = folder.path();
    context.Clock = &clock;
    context.Last = &last;
    const int held = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held < 0) qFatal("cannot open %s", qPrintable(folder.path()));
    context.Folder = held;
    QString dirName = kestova::LogFolderOf(folder.path());
    QString fName;
    kestova::AppendLogEntry(context, 15, dirName, fName);
    for (auto _ : state) kestova::AppendLogEntry(context, 15, dirName, fName);
    ::close(held);
}

// The physical limit of an append: the line's bytes written to the end of
// the same file and flushed, nothing else.
void BareAppendIn(benchmark::State& state, bool inMemory) {
    QTemporaryDir folder(BenchFolderIn(inMemory));
    const QString path = folder.path() + "/20131014.log";
    WriteFile(path, DayOfLines(static_cast<int>(state.range(0)), "\r\n"));
    const QByteArray native = QFile::encodeName(path);
    const QByteArray line = "2013/10/14 12:00:00 15\r\n";
    for (auto _ : state) {
        const int file = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (file < 0 || ::write(file, line.constData(), size_t(line.size())) != line.size() ||
            ::fdatasync(file) != 0)
            qFatal("bare append failed");
        ::close(file);
    }
}
void BareAppend(benchmark::State& state) {
    BareAppendIn(state, false);
}
void BareAppendInMemory(benchmark::State& state) {
    BareAppendIn(state, true);
}

// One append of the line to the file and its flush, nothing else.
void BareAppendOnce(const QByteArray& path) {
    static const QByteArray line = "2013/10/14 12:00:00 15\r\n";
    const int file = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file < 0 || ::write(file, line.constData(), size_t(line.size())) != line.size() ||
        ::fdatasync(file) != 0)
        qFatal("bare append failed");
    ::close(file);
}

void AppendBesideBare(benchmark::State& state, const QString& base) {
    QTemporaryDir folder(base + "/append-bench-XXXXXX");
    if (!folder.isValid()) {
        state.SkipWithError(("no folder in " + base).toStdString().c_str());
        return;
    }
    QDir(folder.path()).mkdir("LOG");
    const QByteArray bytes = DayOfLines(86400, "\r\n");
    const QString path = folder.path() + "/LOG/20131014.log";
    WriteFile(path, bytes);
    const QString barePath = folder.path() + "/bare.log";
    WriteFile(barePath, bytes);
    const QByteArray bareNative = QFile::encodeName(barePath);

    FixedClock clock;
    kestova::DayLogContext context;
    context.ExecutableFolder = folder.path();
    context.Clock = &clock;
    // The files' folder held open, as the program holds it.
    const int held = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held < 0) qFatal("cannot open %s", qPrintable(folder.path()));
    context.Folder = held;
    kestova::LastAppend last;
    context.Last = &last;
    QString dirName = kestova::LogFolderOf(folder.path());
    QString fName;
    kestova::AppendLogEntry(context, 15, dirName, fName);

    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, bareSeconds = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        const auto ours = [&] {
            const auto start = Clock::now();
            kestova::AppendLogEntry(context, 15, dirName, fName);
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        const auto bare = [&] {
            const auto start = Clock::now();
            BareAppendOnce(bareNative);
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        double oursTime = 0, bareTime = 0;
        if (oursFirst) {
            oursTime = ours();
            bareTime = bare();
        } else {
            bareTime = bare();
            oursTime = ours();
        }
        oursFirst = !oursFirst;
        oursSeconds += oursTime;
        bareSeconds += bareTime;
        state.SetIterationTime(oursTime);
    }
    state.counters["bare_us"] = benchmark::Counter(bareSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = bareSeconds > 0 ? oursSeconds / bareSeconds : 0;
    ::close(held);
}

// Beside the build, on the machine's disk, where the flush reaches a device.
void AppendBesideBareOnDisk(benchmark::State& state) {
    AppendBesideBare(state, QDir::currentPath());
}

// In memory, where the flush costs nothing.
void AppendBesideBareOnTmpfs(benchmark::State& state) {
    AppendBesideBare(state, QStringLiteral("/dev/shm"));
}

}  // namespace

BENCHMARK(AppendBesideBareOnDisk)
    ->Name("AppendBesideBare/disk")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);
BENCHMARK(AppendBesideBareOnTmpfs)
    ->Name("AppendBesideBare/tmpfs")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);
BENCHMARK(CleanFile)
    ->Arg(1440)
    ->Arg(86400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
BENCHMARK(CleanFileNotYetKnown)
    ->Arg(1440)
    ->Arg(86400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BareAppend)
    ->Arg(1440)
    ->Arg(86400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
BENCHMARK(FileThatForcesRewrite)
    ->Arg(1440)
    ->Arg(86400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

BENCHMARK(CleanFileInMemory)
    ->Arg(1440)
    ->Arg(86400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BareAppendInMemory)
    ->Arg(1440)
    ->Arg(86400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
