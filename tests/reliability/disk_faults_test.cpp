// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Real file-system faults under the running window: a disk that fills up
// (a small tmpfs) under the log appends, the picture export and the notes
// save; the log folder removed and then made read-only between cycles. Each
// fault must give its own message, lose nothing already written, and leave
// the program going on once the fault is gone.

#include "tests/reliability/reliability_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mounts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace kestova::test {
namespace {

const QDate kDay(2013, 10, 14);

TEST(DiskFaults, AFullDiskFailsTheAppendWithAWriteErrorAndTheNextCycleAfterItWritesAgain) {
    ScopedTmpfs disk(256 * 1024);
    KESTOVA_SKIP_UNLESS_MOUNTED(disk);
    TestWindow window(disk.Path());
    QByteArray written;
    for (int i = 0; i < 3; ++i) {
        written += TestWindow::LineAt(window.clock.Now());
        window.Cycle();
        window.clock.AdvanceSeconds(60);
    }
    ASSERT_EQ(ReadBytes(window.LogFile(kDay)), written);

    // The day file's last block still has room after the filler took the
    // rest: appends go on until one needs a new block.
    disk.Fill();
    int cycles = 0;
    for (; cycles < 1000; ++cycles) {
        const QByteArray line = TestWindow::LineAt(window.clock.Now());
        window.Cycle();
        window.clock.AdvanceSeconds(60);
        if (window.LastTraceLine().startsWith(u'E')) break;
        written += line;
    }
    ASSERT_LT(cycles, 1000) << "the appends never met the full disk";
    EXPECT_EQ(window.LastTraceLine(), QStringLiteral("EWriteError:Stream write error"));
    EXPECT_TRUE(ReadBytes(window.LogFile(kDay)) == written)
        << "the lines before the full disk must stay as they were, without a part of the failed one";
    EXPECT_TRUE(window.errorBoxes.isEmpty()) << "a cycle's failure is traced, never shown";

    disk.Free();
    written += TestWindow::LineAt(window.clock.Now());
    window.Cycle();
    EXPECT_TRUE(ReadBytes(window.LogFile(kDay)) == written);
    EXPECT_TRUE(window.LastTraceLine().startsWith(QStringLiteral("  StatusCode: ")))
        << window.LastTraceLine().toStdString();
}

TEST(DiskFaults, AFullDiskFailsThePictureExportInTheErrorBoxAndKeepsTheOldPicture) {
    ScopedTmpfs disk(512 * 1024);
    KESTOVA_SKIP_UNLESS_MOUNTED(disk);
    TestWindow window(disk.Path());
    window.Cycle();
    window.Started().btnUpdateGraph->click();
    window.Started().ActionGrabarGrafico->trigger();
    const QString picture = window.LogFolder() + QStringLiteral("/20131014.jpg");
    const QByteArray old = ReadBytes(picture);
    ASSERT_FALSE(old.isEmpty());
    ASSERT_TRUE(window.errorBoxes.isEmpty()) << window.errorBoxes.join(u'|').toStdString();

    disk.Fill();
    window.Started().ActionGrabarGrafico->trigger();
    ASSERT_EQ(window.errorBoxes.size(), 1);
    // The picture is written to a file beside it first; which of the two
    // steps meets the full disk depends on how much room the filler left.
    const QString created =
        QStringLiteral("Cannot create file \"%1\". No space left on device.").arg(picture);
    EXPECT_TRUE(window.errorBoxes[0] == QStringLiteral("Stream write error.") ||
                window.errorBoxes[0] == created)
        << window.errorBoxes[0].toStdString();
    EXPECT_EQ(ReadBytes(picture), old);
    EXPECT_EQ(EntriesOf(window.LogFolder()), (QStringList{"20131014.jpg", "20131014.log"}))
        << "no temporary file may be left behind";

    disk.Free();
    window.Started().ActionGrabarGrafico->trigger();
    EXPECT_EQ(window.errorBoxes.size(), 1);
    EXPECT_TRUE(window.Started().Timer1 != nullptr);
}

TEST(DiskFaults, AFullDiskFailsTheNotesSaveAndKeepsTheOldNotes) {
    ScopedTmpfs disk(512 * 1024);
    KESTOVA_SKIP_UNLESS_MOUNTED(disk);
    TestWindow window(disk.Path());
    WriteBytes(window.NotesPath(), "old notes\r\n");
    window.Started().SetNotesText(QString(100'000, u'n'));

    disk.Fill();
    try {
        window.Started().SaveNotes();
        ADD_FAILURE() << "the save on a full disk must fail";
    } catch (const Exception& error) {
        EXPECT_TRUE(
            error.Message() == QStringLiteral("Stream write error") ||
            error.Message().startsWith(QStringLiteral("Cannot create file \"%1\".").arg(window.NotesPath())))
            << error.Message().toStdString();
    }
    EXPECT_EQ(ReadBytes(window.NotesPath()), QByteArray("old notes\r\n"));

    disk.Free();
    window.Started().SaveNotes();
    EXPECT_EQ(ReadBytes(window.NotesPath()), QByteArray(100'000, 'n'));
}

TEST(DiskFaults, TheLogFolderRemovedAndThenReadOnlyBetweenCycles) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    TestWindow window(base.path());
    window.Cycle();
    window.clock.AdvanceSeconds(60);

    // Removed: the next cycle makes it again and starts the day's file anew.
    ASSERT_TRUE(QDir(window.LogFolder()).removeRecursively());
    const QByteArray line = TestWindow::LineAt(window.clock.Now());
    window.Cycle();
    window.clock.AdvanceSeconds(60);
    EXPECT_EQ(ReadBytes(window.LogFile(kDay)), line);

    // Read-only: the append fails with the path and the system's reason, the
    // file stays as it was, and the cycle after the fault writes again.
    {
        ScopedReadOnlyMount readOnly(window.LogFolder());
        KESTOVA_SKIP_UNLESS_MOUNTED(readOnly);
        window.Cycle();
        window.clock.AdvanceSeconds(60);
        EXPECT_EQ(window.LastTraceLine(),
                  QStringLiteral("EFCreateError:Cannot create file \"%1\". Read-only file system")
                      .arg(window.LogFile(kDay)));
        EXPECT_EQ(ReadBytes(window.LogFile(kDay)), line);
    }
    const QByteArray next = TestWindow::LineAt(window.clock.Now());
    window.Cycle();
    EXPECT_EQ(ReadBytes(window.LogFile(kDay)), line + next);
    EXPECT_TRUE(window.errorBoxes.isEmpty());
}

}  // namespace
}  // namespace kestova::test
