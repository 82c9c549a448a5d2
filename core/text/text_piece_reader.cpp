// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/text_piece_reader.h"

#include <cstring>

namespace kestova {

TextPieceReader::TextPieceReader(TextFileReader& file)
    : file_(file), bytes_(kPieceSize + kMostCarriedBytes, Qt::Uninitialized) {}

// The end shows only when a read gives 0 bytes, so the last piece holds just the carried bytes and
// may be empty.
bool TextPieceReader::Next() {
    if (last_) return false;
    first_ = !encoding_;
    for (;;) {
        const qsizetype count = file_.Read(bytes_.data() + carried_, kPieceSize);
        last_ = count == 0;
        piece_ = QByteArrayView(bytes_.constData(), carried_ + count);
        carried_ = 0;
        if (encoding_) return true;
        // The mark decides: wait for its three bytes, or the end.
        if (piece_.size() < 3 && !last_) {
            // These bytes already lie at the buffer's start, so the next read simply appends to
            // them.
            carried_ = piece_.size();
            continue;
        }
        encoding_ = EncodingOf(piece_);
        markSize_ = ByteOrderMark(*encoding_).size();
        piece_ = piece_.sliced(markSize_);
        return true;
    }
}

// To be called once the piece is decoded and before Next: the move overwrites bytes that piece_
// views. Source and target may overlap, hence memmove.
void TextPieceReader::Carry(qsizetype used) {
    carried_ = piece_.size() - used;
    std::memmove(bytes_.data(), piece_.data() + used, static_cast<size_t>(carried_));
}

}  // namespace kestova
