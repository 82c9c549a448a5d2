// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The notes page: what a notes file puts on the page, what the page writes
// back, and a notes file that cannot be loaded.

#include "tests/support/window_fixture.h"
#include "ui/page_control.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>

namespace kestova::test {
namespace {

class Form2NotesPageTest : public Form2Test {};

struct NotesCase {
    const char* Name;
    std::optional<QByteArray> File;  // none: no notes file
    QString Page;
    QByteArray Saved;
};

TEST_F(Form2NotesPageTest, AFileLoadsOntoThePageAndTheUnchangedPageSavesItBack) {
    const NotesCase cases[] = {
        {"no file: one empty line", std::nullopt, "\r\n", "\r\n"},
        {"zero bytes", QByteArray(""), "", ""},
        {"no break at the end", QByteArray("uno\r\ndos"), "uno\r\ndos", "uno\r\ndos"},
        {"break at the end", QByteArray("uno\r\ndos\r\n"), "uno\r\ndos\r\n", "uno\r\ndos\r\n"},
        {"LF and lone CR", QByteArray("a\nb\rc\n"), "a\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"empty lines", QByteArray("\r\n\r\n"), "\r\n\r\n", "\r\n\r\n"},
        {"NUL ends the text", QByteArray("antes\0despues", 13), "antes", "antes"},
        {"UTF-8 mark",
         QByteArray("\xEF\xBB\xBF"
                    "a\xC2\xA0"
                    "b\r\n"),
         QStringLiteral("a\u00A0b\r\n"),
         QByteArray("\xEF\xBB\xBF"
                    "a\xC2\xA0"
                    "b\r\n")},
        {"UTF-16 LE mark", QByteArray("\xFF\xFEh\0i\0", 6), "hi", QByteArray("\xFF\xFEh\0i\0", 6)},
        // Characters at which the text field itself would start a new line.
        {"paragraph separators",
         QByteArray("a\xE2\x80\xA9"
                    "b\xEF\xB7\x90"
                    "c\r\n"),
         QStringLiteral("a\u2029b\uFDD0c\r\n"),
         QByteArray("a\xE2\x80\xA9"
                    "b\xEF\xB7\x90"
                    "c\r\n")},
    };
    for (const NotesCase& notes : cases) {
        form.reset();
        QFile::remove(NotesPath());
        if (notes.File) WriteBytes(NotesPath(), *notes.File);
        TForm2& form = Form();
        EXPECT_EQ(form.NotesText(), notes.Page) << notes.Name;
        form.SaveNotes();
        EXPECT_EQ(ReadBytes(NotesPath()), notes.Saved) << notes.Name;
        EXPECT_TRUE(errorBoxes.isEmpty()) << notes.Name;
    }
}

TEST_F(Form2NotesPageTest, TypedLinesSaveWithCrLf) {
    TForm2& form = ShownAndActive();
    form.PageControl1->SetActivePageIndex(2);
    form.mmTODO->setFocus();
    form.mmTODO->moveCursor(QTextCursor::Start);
    QTest::keyClicks(form.mmTODO, QStringLiteral("uno"));
    QTest::keyClick(form.mmTODO, Qt::Key_Return);
    QTest::keyClicks(form.mmTODO, QStringLiteral("dos"));
    // Shift+Enter starts a line like Enter, not a line separator inside one.
    QTest::keyClick(form.mmTODO, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(form.mmTODO, QStringLiteral("tres"));
    EXPECT_EQ(form.NotesText(), "uno\r\ndos\r\ntres\r\n");
    form.SaveNotes();
    EXPECT_EQ(ReadBytes(NotesPath()), "uno\r\ndos\r\ntres\r\n");
}

TEST_F(Form2NotesPageTest, AnEditKeepsTheCharactersTheUserDidNotType) {
    // A paragraph separator, a line separator and two characters at which
    // the text field would end a paragraph of its own accord.
    const QString notes = QStringLiteral("uno\u2029dos\u2028tres\uFDD0\uFDD1cuatro\r\n");
    WriteBytes(NotesPath(), notes.toUtf8());
    TForm2& form = ShownAndActive();
    form.PageControl1->SetActivePageIndex(2);
    form.mmTODO->setFocus();
    // They stay inside their line, as characters of it.
    EXPECT_EQ(form.mmTODO->document()->blockCount(), 2);

    const auto typeAt = [&](int position, const QString& typed) {
        QTextCursor cursor = form.mmTODO->textCursor();
        cursor.setPosition(position);
        form.mmTODO->setTextCursor(cursor);
        QTest::keyClicks(form.mmTODO, typed);
    };
    // Typed next to them, a character is what was typed, "¶" included.
    typeAt(4, QStringLiteral("Z\u00B6"));
    form.mmTODO->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.mmTODO, QStringLiteral("cinco"));
    // Deleted and brought back, one is itself again.
    typeAt(16, QString());
    QTest::keyClick(form.mmTODO, Qt::Key_Backspace);
    QTest::keyClick(form.mmTODO, Qt::Key_Z, Qt::ControlModifier);

    const QString edited = QStringLiteral("uno\u2029Z\u00B6dos\u2028tres\uFDD0\uFDD1cuatro\r\ncinco");
    EXPECT_EQ(form.NotesText(), edited);
    form.SaveNotes();
    EXPECT_EQ(ReadBytes(NotesPath()), edited.toUtf8());
}

TEST_F(Form2NotesPageTest, CopyAndPasteKeepThemToo) {
    WriteBytes(NotesPath(), QStringLiteral("a\u2029b").toUtf8());
    TForm2& form = ShownAndActive();
    form.PageControl1->SetActivePageIndex(2);
    form.mmTODO->setFocus();
    QTest::keyClick(form.mmTODO, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.mmTODO, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\u2029b"));
    form.mmTODO->moveCursor(QTextCursor::End);
    QTest::keyClick(form.mmTODO, Qt::Key_V, Qt::ControlModifier);
    // Pasted from elsewhere, with a line break.
    QGuiApplication::clipboard()->setText(QStringLiteral("\nx\uFDD0y"));
    QTest::keyClick(form.mmTODO, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.NotesText(), QStringLiteral("a\u2029ba\u2029b\r\nx\uFDD0y"));
}

TEST_F(Form2NotesPageTest, ANotesFileThatCannotBeLoadedIsNeverOverwritten) {
    WriteBytes(NotesPath(), "notas de ayer\r\n");
    // Another program holds the file for writing while the window starts.
    const int holder = ::open(NotesPath().toLocal8Bit().constData(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    TForm2& form = Form();
    ::close(holder);

    ASSERT_EQ(errorBoxes.size(), 1);
    EXPECT_TRUE(errorBoxes[0].startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(NotesPath())))
        << errorBoxes[0].toStdString();
    // Creation went on past the failed load.
    EXPECT_TRUE(form.Ini());
    EXPECT_EQ(form.PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(form.FName(), LogFolder() + QStringLiteral("/20131014.log"));
    EXPECT_EQ(form.NotesText(), "\r\n");

    // An untouched page has nothing to keep: nothing is written.
    form.SaveNotes();
    EXPECT_EQ(ReadBytes(NotesPath()), "notas de ayer\r\n");
    EXPECT_EQ(QDir(Base()).entryList(QDir::Files), QStringList{"kestova.todo"});

    // What was typed goes beside the file, never over a file recovered by an
    // earlier run; later saves of this run replace their own file.
    WriteBytes(NotesPath() + QStringLiteral(".recovered"), "de otra vez\r\n");
    form.SetNotesText(QStringLiteral("nuevo\r\n"));
    form.SaveNotes();
    EXPECT_EQ(ReadBytes(NotesPath()), "notas de ayer\r\n");
    EXPECT_EQ(ReadBytes(NotesPath() + QStringLiteral(".recovered")), "de otra vez\r\n");
    EXPECT_EQ(ReadBytes(NotesPath() + QStringLiteral(".20131014-080509.recovered")), "nuevo\r\n");
    form.SetNotesText(QStringLiteral("más\r\n"));
    form.SaveNotes();
    form.SaveNotes();  // the exit sequence's save, then the end of the process
    EXPECT_EQ(ReadBytes(NotesPath() + QStringLiteral(".20131014-080509.recovered")), "más\r\n");
    EXPECT_EQ(ReadBytes(NotesPath() + QStringLiteral(".recovered")), "de otra vez\r\n");
    EXPECT_EQ(ReadBytes(NotesPath()), "notas de ayer\r\n");
    EXPECT_EQ(QDir(Base()).entryList(QDir::Files).size(), 3);
}

// When the program must end and the notes file cannot take the text, the
// text goes beside it and the error says where; "&Close" only fails.
TEST_F(Form2NotesPageTest, ASaveThatFailsAtTheEndKeepsTheTextBesideTheNotesFile) {
    const struct {
        const char* Name;
        QString Target;  // what kestova.todo links to
    } cases[] = {
        {"a link into a missing folder", Base() + QStringLiteral("/missing/kestova.todo")},
        {"a link to itself", NotesPath()},
        {"a link to a folder", Base()},
    };
    const QString recovered = NotesPath() + QStringLiteral(".recovered");
    for (const auto& notes : cases) {
        form.reset();
        QFile::remove(NotesPath());
        QFile::remove(recovered);
        ASSERT_TRUE(QFile::link(notes.Target, NotesPath())) << notes.Name;
        TForm2& form = Form();
        form.SetNotesText(QStringLiteral("escrito hoy\r\n"));
        EXPECT_THROW(form.SaveNotes(), kestova::EFCreateError) << notes.Name;
        EXPECT_FALSE(QFile::exists(recovered)) << notes.Name;

        try {
            form.SaveNotesAtEnd();
            ADD_FAILURE() << notes.Name << ": no error";
        } catch (const kestova::Exception& error) {
            EXPECT_TRUE(
                error.Message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(NotesPath())))
                << error.Message().toStdString();
            EXPECT_TRUE(error.Message().endsWith(
                QStringLiteral(". The notes were saved to \"%1\" instead").arg(recovered)))
                << error.Message().toStdString();
        }
        EXPECT_EQ(ReadBytes(recovered), "escrito hoy\r\n") << notes.Name;
        EXPECT_EQ(QFileInfo(NotesPath()).symLinkTarget(), QFileInfo(notes.Target).absoluteFilePath())
            << notes.Name;
        // The end of the process after it writes nothing more.
        EXPECT_NO_THROW(form.SaveNotesAtEnd()) << notes.Name;
        QFile::remove(NotesPath());
    }
}

}  // namespace
}  // namespace kestova::test
