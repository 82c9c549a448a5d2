// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The notes page's text field: its whole text as the page holds it, lines
// separated by CR LF, and every other character kept as it came.
//
// A plain text field ends a paragraph at a paragraph separator (U+2029) and
// at U+FDD0 and U+FDD1, as it does at a line break, so such a character in a
// notes file, or in pasted text, would come back as CR LF after any edit.
// This field shows each of them as a visible stand-in whose character format
// carries the original, and gives the original back when its text is read or
// copied. What the user types never carries that format.

#include <QPlainTextEdit>
#include <QString>

class NotesField : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Replaces the whole text; CR LF (or a lone LF) starts a new line.
    void SetText(const QString& text);
    // The whole text, its lines joined with CR LF.
    QString Text() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
};
