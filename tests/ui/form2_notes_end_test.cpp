// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The notes at every end of the program: "&Close", a signal or the end of
// the session, the display gone.

#include "tests/support/window_fixture.h"
#include "ui/page_control.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QAction>
#include <QFileInfo>

namespace kestova::test {
namespace {

class Form2NotesEndTest : public Form2Test {
protected:
    // The window over a notes file that another program holds for writing
    // while it starts: the load fails.
    TForm2& StartedOverAHeldNotesFile() {
        WriteBytes(NotesPath(), "notas de ayer\r\n");
        const int holder = ::open(NotesPath().toLocal8Bit().constData(), O_RDWR);
        EXPECT_GE(holder, 0);
        EXPECT_EQ(::flock(holder, LOCK_EX), 0);
        TForm2& form = ShownAndActive();
        ::close(holder);
        EXPECT_EQ(errorBoxes.size(), 1);
        errorBoxes.clear();
        return form;
    }

    void Type(TForm2& form, const QString& text) {
        form.PageControl1->SetActivePageIndex(2);
        form.mmTODO->setFocus();
        QTest::keyClicks(form.mmTODO, text);
    }
};

enum class End { Close, SignalOrSessionEnd, CloseThenSessionEnd };

TEST_F(Form2NotesEndTest, NotesTypedOverAFileThatCouldNotBeReadGoBesideItAtEveryEnd) {
    const struct {
        const char* Name;
        End end;
    } cases[] = {
        {"close", End::Close},
        {"signal or session end", End::SignalOrSessionEnd},
        {"close, then the quit's session end", End::CloseThenSessionEnd},
    };
    const QString recovered = NotesPath() + QStringLiteral(".recovered");
    for (const auto& test : cases) {
        form.reset();
        QFile::remove(recovered);
        TForm2& form = StartedOverAHeldNotesFile();
        Type(form, QStringLiteral("escrito hoy"));
        switch (test.end) {
            case End::Close:
                form.Close1->trigger();
                break;
            case End::SignalOrSessionEnd:
                form.SaveNotesAtEnd();
                break;
            case End::CloseThenSessionEnd:
                form.Close1->trigger();
                form.SaveNotesAtEnd();
                break;
        }
        Settle();
        EXPECT_TRUE(errorBoxes.isEmpty()) << test.Name << ": " << errorBoxes.join(u'|').toStdString();
        EXPECT_EQ(ReadBytes(NotesPath()), "notas de ayer\r\n") << test.Name;
        EXPECT_TRUE(ReadBytes(recovered).startsWith("escrito hoy"))
            << test.Name << ": " << ReadBytes(recovered).toStdString();
    }
}

// A signal or the session's end whose save fails says so to nobody: the
// next start of the same files does, once.
TEST_F(Form2NotesEndTest, AnEndWhoseSaveFailedIsToldAtTheNextStart) {
    ASSERT_TRUE(QFile::link(Base() + QStringLiteral("/missing/kestova.todo"), NotesPath()));
    TForm2& form = Started();
    form.SetNotesText(QStringLiteral("escrito hoy\r\n"));
    QString said;
    try {
        form.SaveNotesAtEnd();
    } catch (const kestova::Exception& error) {
        said = error.Message();
    }
    const QString recovered = NotesPath() + QStringLiteral(".recovered");
    EXPECT_TRUE(said.endsWith(QStringLiteral("The notes were saved to \"%1\" instead").arg(recovered)))
        << said.toStdString();
    EXPECT_EQ(ReadBytes(recovered), "escrito hoy\r\n");
    EXPECT_TRUE(errorBoxes.isEmpty());

    // The next start.
    this->form.reset();
    Started().ShowEndNotice();
    ASSERT_EQ(errorBoxes.size(), 1);
    EXPECT_EQ(errorBoxes[0], ErrorBoxText(QStringLiteral("When Kestova last ended: %1").arg(said)));
    // And only that one.
    this->form.reset();
    Started().ShowEndNotice();
    EXPECT_EQ(errorBoxes.size(), 1);
    EXPECT_EQ(QDir(Base()).entryList(QDir::Files | QDir::System),
              QStringList({QStringLiteral("kestova.todo"), QStringLiteral("kestova.todo.recovered")}));
}

}  // namespace
}  // namespace kestova::test
