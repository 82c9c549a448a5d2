// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/code_page.h"

#include "core/errors.h"
#include "core/text/ascii_scan.h"

#include <langinfo.h>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kestova {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence that a lead byte starts, 0 for a byte
// that starts none (RFC 3629: no overlong leads, nothing above U+10FFFF).
qsizetype SequenceLengthOfLead(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether the `length` bytes at `at` are a well-formed sequence (no
// overlong forms, no surrogates, nothing above U+10FFFF).
bool IsWellFormed(QByteArrayView bytes, qsizetype at, qsizetype length) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (byte(at + 1) < low || byte(at + 1) > high) return false;
    for (qsizetype i = 2; i < length; ++i)
        if (!IsContinuation(byte(at + i))) return false;
    return true;
}

// Appends a well-formed run, leaving a leading U+FEFF in the text: the mark,
// if any, has been taken off already, and a run after an escaped byte or in a
// later piece must not lose one.
void AppendWellFormedUtf8(QByteArrayView bytes, QString& into) {
    if (bytes.isEmpty()) return;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    into += decoder.decode(bytes);
}

// Every byte that starts no well-formed sequence becomes U+DC00 plus the
// byte. A sequence cut by the end of the bytes waits for the next piece
// unless these are the last bytes: it is decided only once its bytes are all
// there, so pieces decode as the whole would.
qsizetype DecodeUtf8KeepingInvalidBytes(QByteArrayView bytes, bool last, QString& into) {
    // A log is plain ASCII: every byte is its own character.
    if (IsAscii(bytes)) {
        into += QLatin1StringView(bytes);
        return bytes.size();
    }
    qsizetype runStart = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = SequenceLengthOfLead(static_cast<unsigned char>(bytes[at]));
        if (length > 1 && at + length > bytes.size() && !last) break;
        if (length == 1 || (length > 1 && at + length <= bytes.size() && IsWellFormed(bytes, at, length))) {
            at += length;
            continue;
        }
        AppendWellFormedUtf8(bytes.sliced(runStart, at - runStart), into);
        into += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at])));
        runStart = ++at;
    }
    AppendWellFormedUtf8(bytes.sliced(runStart, at - runStart), into);
    return at;
}

[[noreturn]] void ThrowNoMapping() {
    throw EEncodingError(QString::fromLatin1(kNoMappingForUnicode));
}

QByteArray EncodeWellFormedUtf8(QStringView text) {
    QStringEncoder encoder(QStringConverter::Utf8);
    return encoder.encode(text);
}

// Lone low surrogates U+DC80..U+DCFF are the bytes that were not valid when
// the text was read; any other lone surrogate has no UTF-8 form.
QByteArray EncodeUtf8RestoringInvalidBytes(QStringView text) {
    QByteArray bytes;
    qsizetype runStart = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
                ++i;
                continue;
            }
            ThrowNoMapping();
        }
        if (!QChar::isLowSurrogate(unit)) continue;
        if (unit < kEscapeBase + 0x80 || unit > kEscapeBase + 0xFF) ThrowNoMapping();
        if (runStart < i) bytes += EncodeWellFormedUtf8(text.sliced(runStart, i - runStart));
        bytes += char(unit - kEscapeBase);
        runStart = i + 1;
    }
    if (runStart == 0) return EncodeWellFormedUtf8(text);
    if (runStart < size) bytes += EncodeWellFormedUtf8(text.sliced(runStart));
    return bytes;
}

QByteArray EncodeLatin1(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF) ThrowNoMapping();
    QStringEncoder encoder(QStringConverter::Latin1);
    return encoder.encode(text);
}

}  // namespace

CodePage CodePageOfCharacterSet(QByteArrayView characterSet) {
    const QByteArray name = characterSet.toByteArray().toUpper();
    if (name == "ISO-8859-1" || name == "ISO8859-1" || name == "ISO_8859-1" || name == "LATIN1")
        return CodePage::Latin1;
    return CodePage::Utf8;
}

CodePage SystemCodePage() {
    return CodePageOfCharacterSet(nl_langinfo(CODESET));
}

qsizetype DecodeCodePagePiece(QByteArrayView bytes, CodePage codePage, bool last, QString& into) {
    if (codePage == CodePage::Latin1) {
        into += QLatin1StringView(bytes);
        return bytes.size();
    }
    return DecodeUtf8KeepingInvalidBytes(bytes, last, into);
}

QString DecodeCodePage(QByteArrayView bytes, CodePage codePage) {
    QString text;
    DecodeCodePagePiece(bytes, codePage, true, text);
    return text;
}

QByteArray EncodeCodePage(QStringView text, CodePage codePage) {
    if (codePage == CodePage::Latin1) return EncodeLatin1(text);
    return EncodeUtf8RestoringInvalidBytes(text);
}

}  // namespace kestova
