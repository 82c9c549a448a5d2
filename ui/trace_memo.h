// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The probe cycle's trace field: a plain-text field that keeps its last
// lines, a few at every cycle. While it cannot be seen, which for the
// window's hidden trace is always, the lines wait in a list and the field's
// document, whose every change lays out text, is brought up to date only
// when it shows; it then holds exactly what appending each line to it would
// have left. Kept at the cycle's rate for as long as the program runs, that
// layout was a good part of the cycle's processor time.

#include <QPlainTextEdit>
#include <QString>
#include <deque>

class TraceMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    // The field holds `firstLine` and keeps `lineLimit` lines at most (its
    // maximumBlockCount): the oldest go first.
    TraceMemo(const QString& firstLine, int lineLimit, QWidget* parent = nullptr);

    // As appendPlainText(): `text` goes on a line of its own (several where
    // it holds line breaks).
    void AppendLine(const QString& text);

    // The field's text and line count as they stand, brought up to date
    // first (as toPlainText() and document()->blockCount()).
    QString PlainText();
    int LineCount();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Loads the waiting lines into the document.
    void BringUpToDate();

    int lineLimit_;
    // The document's lines and those appended since it was last up to date;
    // only while `stale_`.
    std::deque<QString> lines_;
    bool stale_ = false;
};
