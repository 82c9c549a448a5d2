// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/trace_memo.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

// Where inserted plain text starts a new block, as QTextCursor::insertText
// splits it: at a CR LF pair, a lone CR or LF, and the paragraph and frame
// separators.
bool StartsNewBlock(QChar character) {
    return character == u'\n' || character == u'\r' || character == QChar::ParagraphSeparator ||
           character == QChar(0xfdd0) || character == QChar(0xfdd1);
}

}  // namespace

TraceMemo::TraceMemo(const QString& firstLine, int lineLimit, QWidget* parent)
    : QPlainTextEdit(parent), lineLimit_(lineLimit) {
    setPlainText(firstLine);
    setMaximumBlockCount(lineLimit);
}

void TraceMemo::AppendLine(const QString& text) {
    if (isVisible() && !stale_) {
        appendPlainText(text);
        return;
    }
    if (!stale_) {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            lines_.push_back(block.text());
        stale_ = true;
    }
    // An empty field takes the first line into its one empty block, a field
    // with text on a new one.
    const bool intoEmptyField = lines_.size() == 1 && lines_.front().isEmpty();
    if (intoEmptyField) lines_.pop_back();
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text[at];
        if (!StartsNewBlock(character)) continue;
        lines_.push_back(text.mid(start, at - start));
        if (character == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ++at;
        start = at + 1;
    }
    // A line without breaks, the usual one, shares the caller's text.
    lines_.push_back(start == 0 ? text : text.mid(start));
    while (lines_.size() > size_t(lineLimit_)) lines_.pop_front();
    if (isVisible()) BringUpToDate();
}

QString TraceMemo::PlainText() {
    BringUpToDate();
    return toPlainText();
}

int TraceMemo::LineCount() {
    BringUpToDate();
    return document()->blockCount();
}

void TraceMemo::showEvent(QShowEvent* event) {
    BringUpToDate();
    QPlainTextEdit::showEvent(event);
}

void TraceMemo::BringUpToDate() {
    if (!stale_) return;
    QString text;
    for (size_t index = 0; index < lines_.size(); ++index) {
        if (index > 0) text += u'\n';
        text += lines_[index];
    }
    std::deque<QString>().swap(lines_);
    stale_ = false;
    setPlainText(text);
}
