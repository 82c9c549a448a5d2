// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The trace field: lines appended while it cannot be seen wait outside its
// document, and once it is brought up to date (shown, or read) it holds
// exactly what a plain-text field appended to line by line holds, within
// the same limit.

#include "ui/trace_memo.h"

#include <gtest/gtest.h>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

namespace {

constexpr int kLimit = 5;

// Each block's own text, before toPlainText() turns separators and
// no-break spaces into plain characters.
QStringList Blocks(QPlainTextEdit& field) {
    QStringList blocks;
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next())
        blocks << block.text();
    return blocks;
}

// The field the trace stands in for: appended to line by line.
struct Reference {
    Reference() {
        field.setPlainText(QStringLiteral("Memo1"));
        field.setMaximumBlockCount(kLimit);
    }
    void Append(const QStringList& lines) {
        for (const QString& line : lines) field.appendPlainText(line);
    }
    QPlainTextEdit field;
};

const QStringList kPlainLines{"Host: 127.0.0.1", "  RespTime: 0", "  StatusCode: 0"};
// Line breaks of every kind the document knows, a line separator and a
// no-break space (which stay inside their block), and empty lines.
const QStringList kAwkwardLines{
    QStringLiteral("EFOpenError:Cannot open file \"/a\r\nb\". x"),
    QStringLiteral("cr\ronly"),
    QStringLiteral("lf\nonly\n"),
    QString(),
    QStringLiteral("para") + QChar(QChar::ParagraphSeparator) + "graph",
    QStringLiteral("frame") + QChar(0xfdd0) + "start" + QChar(0xfdd1) + "end",
    QStringLiteral("line") + QChar(QChar::LineSeparator) + "sep" + QChar(QChar::Nbsp),
    QStringLiteral("\r\n")};

TEST(TraceMemo, HiddenFieldHoldsWhatAppendingLineByLineWouldHave) {
    for (const QStringList& lines : {kPlainLines, kPlainLines + kPlainLines, kAwkwardLines}) {
        for (const bool shown : {false, true}) {
            SCOPED_TRACE((lines.join('|') + (shown ? " shown" : " read")).toStdString());
            Reference reference;
            reference.Append(lines);
            QWidget window;
            auto* memo = new TraceMemo(QStringLiteral("Memo1"), kLimit, &window);
            memo->hide();
            window.show();
            for (const QString& line : lines) memo->AppendLine(line);
            if (shown) memo->show();
            EXPECT_EQ(memo->PlainText(), reference.field.toPlainText());
            EXPECT_EQ(memo->LineCount(), reference.field.document()->blockCount());
            EXPECT_EQ(Blocks(*memo), Blocks(reference.field));
        }
    }
}

TEST(TraceMemo, ShowingAndHidingAgainKeepsEveryLineInOrder) {
    Reference reference;
    QWidget window;
    auto* memo = new TraceMemo(QStringLiteral("Memo1"), kLimit, &window);
    window.show();
    const QStringList first{"a", "b"}, second{"c\nd", "e"}, third{"f", "g", "h"};
    // Shown: straight into the document.
    memo->AppendLine(first[0]);
    memo->AppendLine(first[1]);
    reference.Append(first);
    EXPECT_EQ(Blocks(*memo), Blocks(reference.field));
    // Hidden: waiting, then shown again.
    memo->hide();
    for (const QString& line : second) memo->AppendLine(line);
    reference.Append(second);
    memo->show();
    EXPECT_EQ(Blocks(*memo), Blocks(reference.field));
    // The window hidden (the tray): the field cannot be seen either.
    window.hide();
    for (const QString& line : third) memo->AppendLine(line);
    reference.Append(third);
    window.show();
    EXPECT_EQ(Blocks(*memo), Blocks(reference.field));
    EXPECT_EQ(memo->document()->blockCount(), kLimit);
}

TEST(TraceMemo, AppendsWhileHiddenLeaveTheDocumentAlone) {
    TraceMemo memo(QStringLiteral("Memo1"), 4000, nullptr);
    const int revision = memo.document()->revision();
    for (int cycle = 0; cycle < 5000; ++cycle)
        for (const QString& line : kPlainLines) memo.AppendLine(line);
    EXPECT_EQ(memo.document()->revision(), revision);
    EXPECT_EQ(memo.LineCount(), 4000);
    EXPECT_EQ(memo.PlainText().section(u'\n', -3), kPlainLines.join(u'\n'));
}

}  // namespace
