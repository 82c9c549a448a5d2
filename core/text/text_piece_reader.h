// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A text file's body a piece at a time, for readers that must not hold the
// whole file: the notes page's file and a day's log. The byte-order mark is
// read first and decides the encoding; the bytes of a character that a
// piece's end cuts are carried over to start the next piece.

#include "core/text/text_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace kestova {

class TextPieceReader {
public:
    // What the file is read in: big enough that a read costs little beside
    // the decoding and parsing of its bytes, small enough to stay in the cache.
    static constexpr qsizetype kPieceSize = 64 * 1024;

    explicit TextPieceReader(TextFileReader& file);

    // Reads the next piece: false once the last one has been handed out.
    // Throws EFOpenError.
    bool Next();
    // The piece's bytes, without the mark; those carried over from the last
    // piece come first.
    QByteArrayView Bytes() const { return piece_; }
    // The file ended with this piece.
    bool Last() const { return last_; }
    // This piece is the first, the one that followed the mark.
    bool First() const { return first_; }
    // The encoding the mark named (known from the first piece on), and the
    // mark's size in bytes.
    TextEncoding Encoding() const { return encoding_.value_or(TextEncoding::SystemDefault); }
    qsizetype MarkSize() const { return markSize_; }

    // The bytes of the piece from `used` on (at most three, a character that
    // the next piece finishes) start the next piece.
    void Carry(qsizetype used);

private:
    // The bytes of a character that one piece leaves to the next, at the most.
    static constexpr qsizetype kMostCarriedBytes = 3;

    TextFileReader& file_;
    QByteArray bytes_;
    QByteArrayView piece_;
    qsizetype carried_ = 0;
    std::optional<TextEncoding> encoding_;
    qsizetype markSize_ = 0;
    bool first_ = false;
    bool last_ = false;
};

}  // namespace kestova
