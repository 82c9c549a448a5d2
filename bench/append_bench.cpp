// One daily-log append to a file of a day's lines at a 60 s interval (1,440)
// and at a 1 s interval (86,400), flush to disk included. A clean file takes
// the in-place append; a file with LF breaks forces the whole rewrite. The
// counters, per append, from /proc/self/io: written_bytes is what the append
// handed to write() (wchar), disk_bytes what it sent towards the disk
// (write_bytes, which the kernel counts in whole 4 KiB pages).

#include "core/day_log.h"

#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

void Append(benchmark::State& state, bool forceRewrite) {
    // Beside the build, on the machine's disk (not a tmpfs), so that the flush
    // reaches a device.
    QTemporaryDir folder(QDir::currentPath() + "/append-bench-XXXXXX");
    QDir(folder.path()).mkdir("LOG");
    const QString path = folder.path() + "/LOG/20131014.log";
    const QByteArray start = DayOfLines(static_cast<int>(state.range(0)), forceRewrite ? "\n" : "\r\n");
    WriteFile(path, start);

    FixedClock clock;
    kestova::DayLogContext context;
    context.ExecutableFolder = folder.path();
    context.Clock = &clock;
    QString dirName = kestova::LogFolderOf(folder.path());
    QString fName;

    long long diskBytes = 0, writtenBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (forceRewrite) WriteFile(path, start);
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
}

void CleanFile(benchmark::State& state) {
    Append(state, false);
}
void FileThatForcesRewrite(benchmark::State& state) {
    Append(state, true);
}

}  // namespace

BENCHMARK(CleanFile)
    ->Arg(1440)
    ->Arg(86400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(FileThatForcesRewrite)
    ->Arg(1440)
    ->Arg(86400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
