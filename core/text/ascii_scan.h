// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whether bytes are plain ASCII: a log as the program writes it is, and such
// bytes read the same in UTF-8 and Latin-1, one character each.

#include <QByteArrayView>

namespace kestova {

// Whether every byte is below 0x80. The top bits are gathered without
// stopping early, a loop the compiler can widen, because a log is all ASCII.
inline bool IsAscii(QByteArrayView bytes) {
    unsigned char topBits = 0;
    for (const char byte : bytes) topBits |= static_cast<unsigned char>(byte);
    return topBits < 0x80;
}

}  // namespace kestova
