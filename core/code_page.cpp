#include "core/code_page.h"

#include "core/ascii_scan.h"
#include "core/errors.h"

#include <langinfo.h>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kestova {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when
// the byte there does not start one (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
qsizetype ValidSequenceLength(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (!IsContinuation(byte(at + i))) return 0;
    return length;
}

// A decoder that leaves a leading U+FEFF in the text: the mark, if any, has
// been taken off already, and a run after an escaped byte must not lose one.
QString DecodeWellFormedUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString DecodeUtf8KeepingInvalidBytes(QByteArrayView bytes) {
    // A log is plain ASCII: every byte is its own character.
    if (IsAscii(bytes)) return QString::fromLatin1(bytes);
    QString text;
    qsizetype runStart = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = ValidSequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        if (runStart < at) text += DecodeWellFormedUtf8(bytes.sliced(runStart, at - runStart));
        text += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at])));
        runStart = ++at;
    }
    if (runStart == 0) return DecodeWellFormedUtf8(bytes);
    if (runStart < at) text += DecodeWellFormedUtf8(bytes.sliced(runStart));
    return text;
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

QString DecodeCodePage(QByteArrayView bytes, CodePage codePage) {
    if (codePage == CodePage::Latin1) {
        QStringDecoder decoder(QStringConverter::Latin1);
        return decoder.decode(bytes);
    }
    return DecodeUtf8KeepingInvalidBytes(bytes);
}

QByteArray EncodeCodePage(QStringView text, CodePage codePage) {
    if (codePage == CodePage::Latin1) return EncodeLatin1(text);
    return EncodeUtf8RestoringInvalidBytes(text);
}

}  // namespace kestova
