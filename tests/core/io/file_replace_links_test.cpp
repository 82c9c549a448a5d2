// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A file that is a symbolic link keeps its link when it is replaced: the
// file the link leads to gets the new content, atomically, in its own folder.

#include "core/errors.h"
#include "core/io/file_replace.h"
#include "core/log/day_log.h"
#include "core/text/notes_file.h"
#include "core/text/text_file.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

namespace kestova {
namespace {

using test::EntriesOf;
using test::InodeOf;
using test::ReadBytes;
using test::WriteBytes;

// A symbolic link at `path` whose text is `text`, as it stands (relative
// texts are taken from the link's folder).
void Link(const QString& text, const QString& path) {
    ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
}

unsigned ModeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

bool HasTemporaryFile(const QString& folder) {
    for (const QString& entry : EntriesOf(folder)) {
        if (entry.endsWith(QLatin1String(".tmp"))) return true;
    }
    return false;
}

class LinkedFileTest : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(QDir(root.path()).mkpath("program"));
        ASSERT_TRUE(QDir(root.path()).mkpath("elsewhere/final"));
    }
    QString At(const QString& relative) const { return root.filePath(relative); }

    QTemporaryDir root;
};

TEST_F(LinkedFileTest, TheFileALinkLeadsToIsReplacedAndTheLinksStay) {
    struct Case {
        const char* Name;
        std::function<void(const LinkedFileTest&)> Lay;
        QString Real;  // the file that takes the new content
        QStringList Links;
    };
    const Case cases[] = {
        {"relative link in the same folder",
         [](const LinkedFileTest& t) {
             WriteBytes(t.At("program/real.todo"), "old");
             Link("real.todo", t.At("program/kestova.todo"));
         },
         "program/real.todo",
         {"program/kestova.todo"}},
        {"absolute link into another folder",
         [](const LinkedFileTest& t) {
             WriteBytes(t.At("elsewhere/notes.todo"), "old");
             Link(t.At("elsewhere/notes.todo"), t.At("program/kestova.todo"));
         },
         "elsewhere/notes.todo",
         {"program/kestova.todo"}},
        {"chain of relative links across folders",
         [](const LinkedFileTest& t) {
             WriteBytes(t.At("elsewhere/final/notes.todo"), "old");
             Link("final/notes.todo", t.At("elsewhere/step"));
             Link("../elsewhere/step", t.At("program/kestova.todo"));
         },
         "elsewhere/final/notes.todo",
         {"program/kestova.todo", "elsewhere/step"}},
        {"link through a linked folder",
         [](const LinkedFileTest& t) {
             WriteBytes(t.At("elsewhere/notes.todo"), "old");
             Link("elsewhere", t.At("alias"));
             Link("../alias/notes.todo", t.At("program/kestova.todo"));
         },
         "elsewhere/notes.todo",
         {"program/kestova.todo", "alias"}},
        {"dangling link: its file is created",
         [](const LinkedFileTest& t) { Link("../elsewhere/new.todo", t.At("program/kestova.todo")); },
         "elsewhere/new.todo",
         {"program/kestova.todo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(At("program")).removeRecursively();
        QDir(At("elsewhere")).removeRecursively();
        QFile::remove(At("alias"));
        SetUp();
        c.Lay(*this);
        QStringList texts;
        for (const QString& link : c.Links) texts << QFileInfo(At(link)).symLinkTarget();
        const ino_t before = InodeOf(At(c.Real));
        if (before != 0) {
            ASSERT_EQ(::chmod(QFile::encodeName(At(c.Real)).constData(), 0640), 0);
        }

        ReplaceFile(At("program/kestova.todo"), "new");

        EXPECT_EQ(ReadBytes(At(c.Real)), "new");
        EXPECT_NE(InodeOf(At(c.Real)), before);  // replaced whole, not written over
        if (before != 0) {
            EXPECT_EQ(ModeOf(At(c.Real)), 0640u);  // the old file's mode
        }
        for (qsizetype i = 0; i < c.Links.size(); ++i) {
            EXPECT_TRUE(QFileInfo(At(c.Links[i])).isSymLink()) << c.Links[i].toStdString();
            EXPECT_EQ(QFileInfo(At(c.Links[i])).symLinkTarget(), texts[i]);
        }
        for (const char* folder : {"program", "elsewhere", "elsewhere/final"})
            EXPECT_FALSE(HasTemporaryFile(At(folder))) << folder;
    }
}

TEST_F(LinkedFileTest, LinksThatLeadNowhereWritableAreRefused) {
    const QString path = At("program/kestova.todo");
    const auto expectRefused = [&](const char* description) {
        try {
            ReplaceFile(path, "new");
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("Cannot create file \"%1\". %2").arg(path, description));
        }
    };
    Link("loop.todo", path);
    Link("kestova.todo", At("program/loop.todo"));
    expectRefused("Too many levels of symbolic links");

    QFile::remove(path);
    Link("../elsewhere", path);
    expectRefused("Is a directory");
    EXPECT_EQ(EntriesOf(At("elsewhere")), QStringList{"final"});

    // In a folder that anybody may write and only owners may delete from, a
    // stranger's link could aim the program at any file of the user's.
    const QString shared = At("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    WriteBytes(At("elsewhere/precious"), "keep");
    const QString planted = shared + "/kestova.todo";
    Link(At("elsewhere/precious"), planted);
    if (::chown(QFile::encodeName(shared).constData(), 1234, 1234) != 0 ||
        ::lchown(QFile::encodeName(planted).constData(), 4321, 4321) != 0)
        GTEST_SKIP() << "cannot give the link a stranger's owner (needs root)";
    try {
        ReplaceFile(planted, "new");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot create file \"%1\". Permission denied").arg(planted));
    }
    EXPECT_EQ(ReadBytes(At("elsewhere/precious")), "keep");
}

// A portable copy in a shared folder such as /tmp: a stranger's "LOG" link
// there would aim the logs and pictures at a folder of the stranger's
// choosing. The rule applies to a link anywhere on a path, not only at its
// end: the append, the chart's load and a replace in that folder are
// refused, and nothing is written where the link leads. The folder owner's
// own link is followed.
TEST_F(LinkedFileTest, AStrangersLinkOnTheWayToTheFileIsRefused) {
    const QString shared = At("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    WriteBytes(At("elsewhere/20131014.log"), "2013/10/14 08:00:00 7\n");
    Link(At("elsewhere"), shared + "/LOG");
    if (::chown(QFile::encodeName(shared).constData(), 1234, 1234) != 0 ||
        ::lchown(QFile::encodeName(shared + "/LOG").constData(), 4321, 4321) != 0)
        GTEST_SKIP() << "cannot give the link a stranger's owner (needs root)";

    test::FakeClock clock;
    DayLogContext context{shared, &clock, {}};
    QString dirName = LogFolderOf(shared);
    QString fName;
    const QString log = shared + "/LOG/20131014.log";
    const QString denied = QStringLiteral("Permission denied");
    try {
        AppendLogEntry(context, 15, dirName, fName);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot create file \"%1\". %2").arg(log, denied));
    }
    try {
        TextFileReader reader(log);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot open file \"%1\". %2").arg(log, denied));
    }
    EXPECT_THROW(ReplaceFile(shared + "/LOG/20131014.jpg", "picture"), EFCreateError);
    EXPECT_EQ(EntriesOf(At("elsewhere")), (QStringList{"20131014.log", "final"}));
    EXPECT_EQ(ReadBytes(At("elsewhere/20131014.log")), "2013/10/14 08:00:00 7\n");

    // The folder owner's link is as good as the folder.
    ASSERT_EQ(::lchown(QFile::encodeName(shared + "/LOG").constData(), 1234, 1234), 0);
    AppendLogEntry(context, 15, dirName, fName);
    EXPECT_EQ(ReadBytes(At("elsewhere/20131014.log")), "2013/10/14 08:00:00 7\r\n2013/10/14 08:05:09 15\r\n");
}

TEST_F(LinkedFileTest, ADayLogAndTheNotesFileStayLinks) {
    // The day's log lives elsewhere, with LF breaks: the first append
    // rewrites it whole, the second appends to it.
    ASSERT_TRUE(QDir(At("program")).mkdir("LOG"));
    WriteBytes(At("elsewhere/20131014.log"), "2013/10/14 08:00:00 7\n");
    Link("../../elsewhere/20131014.log", At("program/LOG/20131014.log"));
    test::FakeClock clock;
    DayLogContext context{At("program"), &clock, {}};
    QString dirName = LogFolderOf(At("program"));
    QString fName;
    AppendLogEntry(context, 15, dirName, fName);
    AppendLogEntry(context, 16, dirName, fName);
    EXPECT_TRUE(QFileInfo(fName).isSymLink());
    EXPECT_EQ(ReadBytes(At("elsewhere/20131014.log")),
              "2013/10/14 08:00:00 7\r\n2013/10/14 08:05:09 15\r\n2013/10/14 08:05:09 16\r\n");

    WriteBytes(At("elsewhere/kestova.todo"), "\xEF\xBB\xBFnotas\n");
    Link("../elsewhere/kestova.todo", At("program/kestova.todo"));
    const std::optional<DecodedText> notes = LoadNotesFile(At("program/kestova.todo"));
    ASSERT_TRUE(notes.has_value());
    SaveNotesFile(At("program/kestova.todo"), notes->Text + QStringLiteral("más"), notes->Encoding);
    EXPECT_TRUE(QFileInfo(At("program/kestova.todo")).isSymLink());
    EXPECT_EQ(ReadBytes(At("elsewhere/kestova.todo")), "\xEF\xBB\xBFnotas\r\nm\xC3\xA1s");
}

}  // namespace
}  // namespace kestova
