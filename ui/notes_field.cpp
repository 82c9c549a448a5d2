// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/notes_field.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

// The mark of a stand-in. An object type, because a text cursor clears it
// from the format of what is typed next to a stand-in, where a plain
// property would pass on to the typed characters.
constexpr int kStandInObject = QTextFormat::UserObject + 1;
constexpr int kOriginalProperty = QTextFormat::UserProperty + 1;

bool EndsParagraph(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

QChar StandInFor(QChar original) {
    return original == QChar::ParagraphSeparator ? QChar(0x00B6) : QChar::ReplacementCharacter;
}

QTextCharFormat StandInFormat(QChar original) {
    QTextCharFormat format;
    format.setObjectType(kStandInObject);
    format.setProperty(kOriginalProperty, static_cast<int>(original.unicode()));
    return format;
}

// Inserts the text at the cursor, each character that would end a paragraph
// as its stand-in.
void InsertKeepingCharacters(QTextCursor& cursor, QStringView text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !EndsParagraph(text[i])) continue;
        if (i > start) cursor.insertText(text.sliced(start, i - start).toString(), QTextCharFormat());
        if (i < text.size()) cursor.insertText(QString(StandInFor(text[i])), StandInFormat(text[i]));
        start = i + 1;
    }
}

// The document's characters from `from` up to `to`, each stand-in as its
// original and each paragraph end as `lineBreak`. The fragments' own
// characters: toPlainText() would also turn non-breaking spaces into plain
// ones.
QString TextBetween(const QTextDocument& document, int from, int to, QStringView lineBreak) {
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end) continue;
            QString part = fragment.text().mid(start - fragment.position(), end - start);
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == kStandInObject) {
                const QChar original(static_cast<char16_t>(format.intProperty(kOriginalProperty)));
                part.replace(StandInFor(original), original);
            }
            text += part;
        }
        const int separator = block.position() + block.length() - 1;
        if (separator >= from && separator < to) text += lineBreak;
    }
    return text;
}

}  // namespace

void NotesField::SetText(const QString& text) {
    if (std::none_of(text.cbegin(), text.cend(), EndsParagraph)) {
        QString lines = text;
        setPlainText(lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return;
    }
    setPlainText(QString());
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    // One edit: the field lays its text out once, not after every piece.
    cursor.beginEditBlock();
    InsertKeepingCharacters(cursor, text);
    cursor.endEditBlock();
    document()->setUndoRedoEnabled(true);
    moveCursor(QTextCursor::Start);
}

QString NotesField::Text() const {
    // Up to the document's own last paragraph end, which is no line break.
    return TextBetween(*document(), 0, document()->characterCount() - 1, u"\r\n");
}

QMimeData* NotesField::createMimeDataFromSelection() const {
    const QTextCursor selection = textCursor();
    auto* mime = new QMimeData;
    mime->setText(TextBetween(*document(), selection.selectionStart(), selection.selectionEnd(), u"\n"));
    return mime;
}

void NotesField::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    InsertKeepingCharacters(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}
