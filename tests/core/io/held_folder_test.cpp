// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The files' folder is held open and every file is opened relative to it:
// renamed while the program runs, it goes on being written under its new
// name; a link put in its old place leads nowhere; deleted, nothing is made
// under its old name, where a second copy could lock a set of files of its
// own.

#include "core/errors.h"
#include "core/io/file_descriptor.h"
#include "core/io/folder_place.h"
#include "core/log/day_log.h"
#include "core/text/notes_file.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <limits>

namespace kestova {
namespace {

using test::ReadBytes;

const QDateTime kMorning(QDate(2013, 10, 14), QTime(8, 5, 9));

class HeldFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkdir("files"));
        folder_.Reset(OpenHeldFolder(At("files")));
        ASSERT_TRUE(folder_.IsOpen());
        context_.ExecutableFolder = At("files");
        context_.Clock = &clock_;
        context_.Last = &last_;
        context_.Folder = folder_.Get();
    }

    QString At(const QString& name) const { return root_.filePath(name); }

    void Append(int32_t responseTime) {
        AppendLogEntry(context_, responseTime, dirName_, fName_, WhenLocked::Fail);
    }

    QTemporaryDir root_;
    FileDescriptor folder_;
    test::FakeClock clock_{kMorning};
    LastAppend last_;
    DayLogContext context_;
    QString dirName_;
    QString fName_;
};

TEST_F(HeldFolderTest, ARenamedFolderIsWrittenUnderItsNewName) {
    Append(15);
    ASSERT_TRUE(QDir(root_.path()).rename("files", "renamed"));
    Append(16);
    // The notes and the log folder's files go where the folder now is.
    const FolderPlace place{folder_.Get(), At("files")};
    SaveNotesFile(place, "kestova.todo", QStringLiteral("notas"), std::nullopt);

    EXPECT_FALSE(QFileInfo::exists(At("files")));
    EXPECT_EQ(ReadBytes(At("renamed/LOG/20131014.log")),
              "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:09 16\r\n");
    EXPECT_EQ(ReadBytes(At("renamed/kestova.todo")), "notas");
    const std::optional<DecodedText> notes = LoadNotesFile(place, "kestova.todo");
    ASSERT_TRUE(notes.has_value());
    EXPECT_EQ(notes->Text, "notas");

    // A message names the file where it is now.
    ASSERT_TRUE(QDir(At("renamed/LOG")).remove("20131014.log"));
    ASSERT_TRUE(QDir(At("renamed/LOG")).mkdir("20131014.log"));
    try {
        Append(17);
        ADD_FAILURE() << "a folder in the log's place was appended to";
    } catch (const EFCreateError& error) {
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("Cannot create file \"%1\".").arg(At("renamed/LOG/20131014.log"))))
            << error.Message().toStdString();
    }
}

TEST_F(HeldFolderTest, ALinkPutInTheFoldersPlaceLeadsNowhere) {
    Append(15);
    ASSERT_TRUE(QDir(root_.path()).rename("files", "moved"));
    ASSERT_TRUE(QDir(root_.path()).mkdir("elsewhere"));
    ASSERT_EQ(
        ::symlink(QFile::encodeName(At("elsewhere")).constData(), QFile::encodeName(At("files")).constData()),
        0);
    Append(16);
    EXPECT_EQ(ReadBytes(At("moved/LOG/20131014.log")),
              "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:09 16\r\n");
    EXPECT_TRUE(QDir(At("elsewhere")).isEmpty());
}

TEST_F(HeldFolderTest, ADeletedFolderIsNeverMadeAgain) {
    Append(15);
    ASSERT_TRUE(QDir(At("files")).removeRecursively());
    EXPECT_TRUE(HeldFolderDeleted(FolderPlace{folder_.Get(), At("files")}));
    // The log's own file, then the log folder: neither can be made.
    EXPECT_THROW(Append(16), EFCreateError);
    EXPECT_THROW(Append(17), EFCreateError);
    EXPECT_THROW(
        SaveNotesFile(FolderPlace{folder_.Get(), At("files")}, "kestova.todo", "notas", std::nullopt),
        EFCreateError);
    EXPECT_FALSE(QFileInfo::exists(At("files")));
}

TEST_F(HeldFolderTest, LinksInsideTheFolderKeepTheirRule) {
    // LOG itself a link to a folder of ours: followed, and it stays a link.
    ASSERT_TRUE(QDir(root_.path()).mkdir("logs"));
    ASSERT_EQ(::symlink("../logs", QFile::encodeName(At("files/LOG")).constData()), 0);
    Append(15);
    Append(16);
    EXPECT_TRUE(QFileInfo(At("files/LOG")).isSymLink());
    EXPECT_EQ(ReadBytes(At("logs/20131014.log")), "2013/10/14 08:05:09 15\r\n2013/10/14 08:05:09 16\r\n");

    // The day's file a dangling link: its target is made, beside the link's
    // target folder, and no log folder of its own.
    ASSERT_EQ(::unlink(QFile::encodeName(At("files/LOG")).constData()), 0);
    ASSERT_TRUE(QDir(At("files")).mkdir("LOG"));
    ASSERT_EQ(::symlink("../../logs/today.log", QFile::encodeName(At("files/LOG/20131014.log")).constData()),
              0);
    Append(17);
    EXPECT_TRUE(QFileInfo(At("files/LOG/20131014.log")).isSymLink());
    EXPECT_EQ(ReadBytes(At("logs/today.log")), "2013/10/14 08:05:09 17\r\n");
}

// The line and the name rendered straight into bytes are those of
// RenderLogLine and GetLogFileName, for any year and any separators (one
// that is no ASCII character takes the encoder's way).
TEST_F(HeldFolderTest, LinesAndNamesAreThoseOfTheRenderers) {
    const struct {
        QDateTime time;
        RegionalSeparators separators;
        int32_t value;
    } cases[] = {
        {kMorning, {}, 15},
        {kMorning, {".", ".", ","}, -1},
        {kMorning, {"", "", "."}, 123456},
        {kMorning, {QStringLiteral("\u00B7"), ":", "."}, 7},
        {QDateTime(QDate(12345, 1, 2), QTime(3, 4, 5)), {}, std::numeric_limits<int32_t>::min()},
        {QDateTime(QDate(-1, 12, 31), QTime(23, 59, 59)), {}, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(RenderLogLine(c.time, c.value, c.separators).toStdString());
        test::FakeClock clock(c.time);
        context_.Clock = &clock;
        context_.Separators = [&] { return c.separators; };
        Append(c.value);
        QString expectedDir;
        const QString expectedName = GetLogFileName(At("files"), c.time, expectedDir);
        EXPECT_EQ(fName_, expectedName);
        EXPECT_EQ(dirName_, expectedDir);
        EXPECT_EQ(ReadBytes(expectedName).toStdString(),
                  (RenderLogLine(c.time, c.value, c.separators) + "\r\n").toUtf8().toStdString());
        ASSERT_TRUE(QFile::remove(expectedName));
    }
}

}  // namespace
}  // namespace kestova
