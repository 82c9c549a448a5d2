// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A day log's body (its bytes after the byte-order mark) brought into the
// form the log is written in: CR LF after every line, no lone CR or LF, no
// NUL. Both the check and the rewrite take the body a piece at a time and
// keep nothing of it but a unit or two, so a file of any size costs one
// piece of memory.
//
// They work on the encoding's units without decoding them: in the 8-bit
// code page and in UTF-8 a CR, LF or NUL byte is always that character and
// never part of another, and every other byte comes back unchanged from a
// decode and encode; in UTF-16 each two-byte unit does. So this gives the
// bytes of decoding, splitting into lines, dropping the NULs and encoding
// again, without the text.

#include "core/text/text_file.h"

#include <QByteArray>
#include <QByteArrayView>

namespace kestova {

// Whether a body is already in the rewrite's form.
class RewriteFormCheck {
public:
    explicit RewriteFormCheck(TextEncoding encoding);
    // False as soon as the body is known not to be in the form; the later
    // pieces need not be given then.
    bool Add(QByteArrayView piece);
    // Whether the whole body given is in the form.
    bool Finish() const;

private:
    bool AddBytes(QByteArrayView piece);
    bool AddUnits(QByteArrayView piece);

    bool wide_;
    bool bigEndian_;
    bool empty_ = true;
    bool inForm_ = true;
    char16_t last_ = 0;        // the last unit (or byte) given
    qsizetype lineFeeds_ = 0;  // in the 8-bit form
    qsizetype returns_ = 0;    // likewise
    bool halfUnit_ = false;    // a UTF-16 unit's first byte waits
    unsigned char firstHalf_ = 0;
};

// The body rewritten: every CR LF, lone CR and lone LF made CR LF, every NUL
// dropped, a CR LF added after a last line without one. In UTF-16 an odd
// last byte, half a unit that a torn write left, is no character and is
// dropped too, so the line after it starts on a line of its own.
class LogRewriter {
public:
    explicit LogRewriter(TextEncoding encoding);
    // Appends the rewrite of the piece to `out`.
    void Add(QByteArrayView piece, QByteArray& out);
    // Appends what ends the body's rewrite.
    void Finish(QByteArray& out);

private:
    void AddBytes(QByteArrayView piece, QByteArray& out);
    void AddUnit(char16_t unit, QByteArray& out);
    void AppendUnit(char16_t unit, QByteArray& out) const;
    void AppendBreak(QByteArray& out) const;

    bool wide_;
    bool bigEndian_;
    bool empty_ = true;         // nothing written yet
    bool afterBreak_ = false;   // the last thing written was a break
    bool afterReturn_ = false;  // ... made from a CR, whose LF may follow
    bool halfUnit_ = false;
    unsigned char firstHalf_ = 0;
};

}  // namespace kestova
