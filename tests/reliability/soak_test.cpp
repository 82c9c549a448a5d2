// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A day of probe cycles at a 1 s interval, with the stand-in clock and
// management service so it runs in seconds: nothing lost, nothing garbled,
// the trace bounded and the memory flat once the trace has reached its cap. The day's files lie
// in memory, where the append's fdatasync costs nothing: 86,400 syncs to a
// disk take minutes and show nothing the disk tests (core/day_log_*,
// reliability/disk_faults) do not.

#include "tests/reliability/reliability_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mounts.h"

#include "platform/widgets/timer.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <optional>

namespace kestova::test {
namespace {

bool IsWritableTmpfs(const char* path) {
    struct statfs system {};
    return ::statfs(path, &system) == 0 && system.f_type == TMPFS_MAGIC && ::access(path, W_OK | X_OK) == 0;
}

// A fresh folder in memory: in /dev/shm, else on a tmpfs of its own (as
// root), else (no skip) the temporary folder, which is only slower.
class MemoryFolder {
public:
    MemoryFolder() {
        if (IsWritableTmpfs("/dev/shm")) {
            folder_.emplace(QStringLiteral("/dev/shm/kestova-soak-XXXXXX"));
            return;
        }
        tmpfs_.emplace(256 * 1024 * 1024);
        if (!tmpfs_->IsMounted()) {
            tmpfs_.reset();
            folder_.emplace();
        }
    }
    bool isValid() const { return tmpfs_ || folder_->isValid(); }
    QString path() const { return tmpfs_ ? tmpfs_->Path() : folder_->path(); }

private:
    std::optional<ScopedTmpfs> tmpfs_;
    std::optional<QTemporaryDir> folder_;
};

TEST(Soak, ADayOfOneSecondCyclesLeavesOneWellFormedLinePerSecond) {
    MemoryFolder folder;
    ASSERT_TRUE(folder.isValid());
    TestWindow window(folder.path());
    const QDateTime midnight(QDate(2013, 10, 14), QTime(0, 0, 0));
    window.clock.Set(midnight);
    // The test stands in for the probe timer: the real one must not add
    // cycles of its own when events are processed.
    window.Started().Timer1->SetEnabled(false);

    // The first cycles grow what the window keeps for good: the trace up to
    // its cap (kTraceLineLimit lines, three a cycle here), the allocator's
    // arenas. From there on nothing may grow: measured as the program would
    // show it, anonymous memory with whatever the allocator keeps, nothing
    // trimmed.
    constexpr int kSettled = TForm2::kTraceLineLimit / 3 + 200;
    for (int second = 0; second < kSettled; ++second) {
        window.Cycle();
        window.clock.AdvanceSeconds(1);
    }
    QCoreApplication::processEvents();
    const qint64 anonymousBefore = AnonymousResidentBytes();
    const qint64 residentBefore = ResidentBytes();
    // Under the sanitizers or an emulated processor (qemu-user) every cycle
    // is several times slower: a quarter of the day keeps the run within the
    // test time-out.
#if defined(__SANITIZE_ADDRESS__) || defined(KESTOVA_TESTS_EMULATED)
    constexpr int kCycles = 21'600;
#else
    constexpr int kCycles = 86'400;
#endif
    for (int second = kSettled; second < kCycles; ++second) {
        window.Cycle();
        window.clock.AdvanceSeconds(1);
        if (second % 3600 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const qint64 anonymousAfter = AnonymousResidentBytes();
    const qint64 residentAfter = ResidentBytes();

    // Every second of the day once, in order, in the day's file.
    const QByteArray log = ReadBytes(window.LogFile(midnight.date()));
    QByteArray expected;
    expected.reserve(log.size());
    for (int second = 0; second < kCycles; ++second) expected += TestWindow::LineAt(midnight.addSecs(second));
    EXPECT_EQ(log.count("\r\n"), kCycles);
    EXPECT_EQ(window.Started().FName(), window.LogFile(midnight.date()));
    if (log != expected) {
        qsizetype at = 0;
        while (at < log.size() && at < expected.size() && log[at] == expected[at]) ++at;
        ADD_FAILURE() << "the day's log differs from one line per second at byte " << at << ": got \""
                      << log.mid(std::max<qsizetype>(0, at - 30), 80).toStdString() << "\", expected \""
                      << expected.mid(std::max<qsizetype>(0, at - 30), 80).toStdString() << "\"";
    }

    EXPECT_LE(window.TraceLineCount(), TForm2::kTraceLineLimit + 1);
    EXPECT_TRUE(window.errorBoxes.isEmpty());
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine (hundreds of MB), so
    // resident memory says nothing about growth there; leaks are its own check.
    // Flat after the cap: 256 kB over some 85,000 cycles is 3 bytes a
    // cycle, where a line kept somewhere would be 20 and more. (The trace
    // memo laying out its document grew by 330 kB here; what is left is a
    // few pages.)
    EXPECT_LT(anonymousAfter - anonymousBefore, 256 * 1024)
        << "anonymous memory went from " << anonymousBefore << " to " << anonymousAfter << " bytes";
    EXPECT_LT(std::abs(residentAfter - residentBefore), 5 * 1024 * 1024)
        << "resident memory went from " << residentBefore << " to " << residentAfter << " bytes";
#else
    (void)anonymousAfter;
    (void)anonymousBefore;
    (void)residentAfter;
    (void)residentBefore;
#endif
}

}  // namespace
}  // namespace kestova::test
