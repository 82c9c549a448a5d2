#include "ui/notes_field_text.h"

#include <QPlainTextEdit>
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

bool IsParagraphEnd(QChar c) {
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

}  // namespace

void SetNotesFieldText(QPlainTextEdit& field, const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (std::none_of(lines.cbegin(), lines.cend(), IsParagraphEnd)) {
        field.setPlainText(lines);
        return;
    }
    field.setPlainText(QString());
    QTextDocument& document = *field.document();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= lines.size(); ++i) {
        if (i < lines.size() && !IsParagraphEnd(lines[i])) continue;
        if (i > start) cursor.insertText(lines.sliced(start, i - start), QTextCharFormat());
        if (i < lines.size()) cursor.insertText(QString(StandInFor(lines[i])), StandInFormat(lines[i]));
        start = i + 1;
    }
    document.setUndoRedoEnabled(true);
    field.moveCursor(QTextCursor::Start);
}

QString NotesFieldText(const QPlainTextEdit& field) {
    const QTextDocument& document = *field.document();
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) text += QStringLiteral("\r\n");
        // The fragments' own characters: toPlainText() would also turn
        // non-breaking spaces into plain ones.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString part = fragment.text();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == kStandInObject) {
                const QChar original(static_cast<char16_t>(format.intProperty(kOriginalProperty)));
                part.replace(StandInFor(original), original);
            }
            text += part;
        }
    }
    return text;
}
