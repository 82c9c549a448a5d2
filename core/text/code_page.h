// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The 8-bit code page of files without a byte-order mark: the character set
// of the locale. Bytes that are not valid UTF-8 are carried through the text
// as lone low surrogates (U+DC80..U+DCFF), so that decoding and encoding
// again gives the very same bytes back.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kestova {

enum class CodePage {
    Utf8,
    Latin1,
};

// The code page that stands for a character set name as nl_langinfo(CODESET)
// gives it: ISO-8859-1 is Latin-1, everything else (UTF-8, the C locale's
// ASCII, unknown sets) is read as UTF-8.
CodePage CodePageOfCharacterSet(QByteArrayView characterSet);

// The code page of the current locale.
CodePage SystemCodePage();

QString DecodeCodePage(QByteArrayView bytes, CodePage codePage);

// Appends the characters of one piece of a longer text to `into` and returns
// how many of its bytes it used: all of them when the piece is the last one,
// otherwise all but those of a sequence that the next piece may finish (at
// most three). The unused bytes start the next piece. Pieces decoded so give
// the text that DecodeCodePage gives for the whole.
qsizetype DecodeCodePagePiece(QByteArrayView bytes, CodePage codePage, bool last, QString& into);

// Throws EEncodingError(kNoMappingForUnicode) for a character the code page
// cannot hold.
QByteArray EncodeCodePage(QStringView text, CodePage codePage);

}  // namespace kestova
