// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The notes page: its text as CR LF lines, loaded from the notes file when
// the window is created and saved by the exit sequence.

#include "core/errors.h"
#include "core/text/notes_file.h"
#include "ui/error_box.h"
#include "ui/form2.h"
#include "ui/notes_field.h"

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <optional>

// The text field holds its lines as blocks; the page's text joins them with
// CR LF. An empty last block is a line break at the end of the text, so the
// text is given back exactly as it was set: "" is an empty page, "\r\n" one
// empty line, "a\r\n" a line with a break after it.
QString TForm2::NotesText() const {
    if (loadedNotes_ && !mmTODO->document()->isModified()) return *loadedNotes_;
    return mmTODO->Text();
}

void TForm2::SetNotesText(const QString& text) {
    mmTODO->SetText(text);
    loadedNotes_.reset();
}

void TForm2::LoadNotes() {
    const QString path = kestova::NotesFilePath(environment_.ExecutablePath);
    try {
        std::optional<kestova::DecodedText> notes =
            folder_ < 0 ? kestova::LoadNotesFile(path, kNotesCapacity)
                        : kestova::LoadNotesFile(Files(), QFile::encodeName(QFileInfo(path).fileName()),
                                                 kNotesCapacity);
        if (!notes) return;
        SetNotesText(notes->Text);
        mmTODO->document()->setModified(false);
        loadedNotes_ = notes->Text;
        notesEncoding_ = notes->Encoding;
    } catch (...) {
        // The file is there but its text is not on the page: saving the page
        // over it would lose it. The save goes beside it instead.
        notesLoadFailed_ = true;
        throw;
    }
}

QString TForm2::NotesSavePath() const {
    QString path = kestova::NotesFilePath(environment_.ExecutablePath);
    if (!notesLoadFailed_) return path;
    if (!lastSavePath_.isEmpty()) return lastSavePath_;
    return RecoveredNotesPath();
}

QString TForm2::RecoveredNotesPath() const {
    // What was typed on the page goes to a file of its own, never over an
    // earlier one.
    const QString path = kestova::NotesFilePath(environment_.ExecutablePath);
    QString recovered = path + QStringLiteral(".recovered");
    if (!FileExists(recovered)) return recovered;
    return path + QLatin1Char('.') + environment_.Clock->Now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".recovered");
}

void TForm2::SaveNotes() {
    const QString text = NotesText();
    // After a failed load, a page still holding its initial empty line has
    // nothing to recover.
    if (notesLoadFailed_ && text == QLatin1String(kInitialNotes)) return;
    if (lastSavedNotes_ == text) return;
    const QString path = NotesSavePath();
    SaveNotesTo(path, text, notesEncoding_);
    lastSavePath_ = path;
    lastSavedNotes_ = text;
}

void TForm2::SaveNotesAtEnd() {
    // As in the exit sequence: a line waiting for the log's lock is written
    // or given up before the notes, never after them.
    SettleLogEntry();
    try {
        SaveNotes();
        return;
    } catch (const kestova::Exception& error) {
        // The program ends whatever the answer: what cannot go to the notes
        // file goes beside it, and the message says where.
        const QString recovered = RecoveredNotesPath();
        QString message = kestova::ErrorBoxText(error.Message()) + QLatin1Char(' ');
        try {
            const QString text = NotesText();
            try {
                SaveNotesTo(recovered, text, notesEncoding_);
            } catch (const kestova::EEncodingError&) {
                // A character the notes file's encoding cannot hold: this
                // file is read by hand, and UTF-8 holds every one.
                SaveNotesTo(recovered, text, kestova::TextEncoding::Utf8);
            }
            lastSavePath_ = recovered;
            lastSavedNotes_ = text;
            message += QStringLiteral("The notes were saved to \"%1\" instead").arg(recovered);
        } catch (const kestova::Exception& second) {
            message += QStringLiteral("The notes could not be saved to \"%1\" either: %2")
                           .arg(recovered, second.Message());
        }
        LeaveEndNotice(message);
        throw kestova::Exception(message);
    }
}

void TForm2::SaveNotesTo(const QString& path, const QString& text,
                         std::optional<kestova::TextEncoding> encoding) const {
    if (folder_ < 0) {
        kestova::SaveNotesFile(path, text, encoding);
        return;
    }
    // Every notes file lies in the files' folder itself.
    kestova::SaveNotesFile(Files(), QFile::encodeName(QFileInfo(path).fileName()), text, encoding);
}

bool TForm2::FileExists(const QString& path) const {
    if (folder_ < 0) return QFileInfo::exists(path);
    struct stat status {};
    return ::fstatat(folder_, QFile::encodeName(QFileInfo(path).fileName()).constData(), &status,
                     AT_SYMLINK_NOFOLLOW) == 0;
}

QString TForm2::EndNoticePath() const {
    return kestova::NotesFilePath(environment_.ExecutablePath) + QStringLiteral(".notice");
}

void TForm2::LeaveEndNotice(QString& message) const {
    // Nobody saw the end: the next start of these files shows what happened.
    try {
        SaveNotesTo(EndNoticePath(), message, kestova::TextEncoding::Utf8);
    } catch (const kestova::Exception& error) {
        message += QStringLiteral(" (and no notice for the next start: %1)").arg(error.Message());
    }
}

void TForm2::ShowEndNotice() {
    const QString path = EndNoticePath();
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    const std::optional<kestova::DecodedText> notice =
        folder_ < 0 ? kestova::LoadNotesFile(path) : kestova::LoadNotesFile(Files(), name);
    if (!notice) return;
    // Shown once: gone before the box, so a start during it does not repeat it.
    if (folder_ < 0)
        QFile::remove(path);
    else
        ::unlinkat(folder_, name.constData(), 0);
    kestova::ShowErrorBox(QStringLiteral("When Kestova last ended: %1").arg(notice->Text.left(kNoticeLimit)));
}
