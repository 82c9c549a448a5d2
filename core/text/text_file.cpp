// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/text_file.h"

#include "core/errors.h"
#include "core/io/file_descriptor.h"
#include "core/io/link_target.h"
#include "core/io/posix_io.h"
#include "core/text/code_page.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>

namespace kestova {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LEMark("\xFF\xFE", 2);
const QByteArray kUtf16BEMark("\xFE\xFF", 2);

// An odd last byte of a UTF-16 file, which is half a unit, stands in the
// text as U+DC00 plus the byte, so that it is written back as it was found.
constexpr char16_t kOddByteBase = 0xDC00;

// Leaves a U+FEFF at the start of the piece in the text: it is a character of
// it (the mark has been taken off already). The pieces hold whole units.
qsizetype DecodeUtf16Piece(QByteArrayView bytes, QStringConverter::Encoding encoding, bool last,
                           QString& into) {
    const qsizetype whole = bytes.size() & ~qsizetype(1);
    QStringDecoder decoder(encoding,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    into += decoder.decode(bytes.first(whole));
    if (!last || whole == bytes.size()) return whole;
    into += QChar(char16_t(kOddByteBase + static_cast<unsigned char>(bytes.back())));
    return bytes.size();
}

// A lone low surrogate of the odd-byte range as the last character is the
// odd byte it was read from; anywhere else a lone surrogate is one unit.
QByteArray EncodeUtf16(QStringView text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding);
    const bool oddByte = !text.isEmpty() && text.back().unicode() >= kOddByteBase &&
                         text.back().unicode() <= kOddByteBase + 0xFF &&
                         (text.size() == 1 || !text[text.size() - 2].isHighSurrogate());
    if (!oddByte) return encoder.encode(text);
    QByteArray bytes = encoder.encode(text.chopped(1));
    bytes += char(text.back().unicode() - kOddByteBase);
    return bytes;
}

}  // namespace

QByteArray ByteOrderMark(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return kUtf8Mark;
        case TextEncoding::Utf16LE:
            return kUtf16LEMark;
        case TextEncoding::Utf16BE:
            return kUtf16BEMark;
        case TextEncoding::SystemDefault:
            break;
    }
    return {};
}

TextFileReader::TextFileReader(const QString& path) : path_(FullPath(path)) {
    Open(FolderPlace{}, NativePath(path_));
}

TextFileReader::TextFileReader(const FolderPlace& place, const QByteArray& name) {
    Open(place, name);
}

void TextFileReader::Open(const FolderPlace& place, const QByteArray& name) {
    // The message names a held folder as it is called now.
    path_ = PathIn(place, name);
    // Links are followed by the rule that every write follows them by, so a
    // stranger's link in a shared folder cannot show another file.
    int base = AT_FDCWD;
    QByteArray target;
    if (const int error = FollowLinksAt(place.Descriptor, name, base, target))
        throw EFOpenError(path_, SystemErrorDescription(error));
    // Non-blocking, so that a FIFO of that name cannot hold the thread; only a
    // regular file is read.
    file_.Reset(
        ::openat(base, target.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!file_.IsOpen()) throw EFOpenError(path_, SystemErrorDescription(errno));
    // Others may read the file meanwhile, nobody may be writing it.
    if (const int error = LockFile(file_.Get(), LOCK_SH | LOCK_NB))
        throw EFOpenError(path_, SystemErrorDescription(error));

    struct stat status {};
    if (::fstat(file_.Get(), &status) != 0) throw EFOpenError(path_, SystemErrorDescription(errno));
    if (S_ISDIR(status.st_mode)) throw EFOpenError(path_, SystemErrorDescription(EISDIR));
    if (!S_ISREG(status.st_mode)) throw EFOpenError(path_, SystemErrorDescription(EINVAL));
    sizeHint_ = static_cast<qsizetype>(std::max<off_t>(status.st_size, 0));
}

qsizetype TextFileReader::Read(char* into, qsizetype room) {
    for (;;) {
        const ssize_t count = ::read(file_.Get(), into, static_cast<size_t>(room));
        if (count >= 0) return count;
        if (errno != EINTR) throw EFOpenError(path_, SystemErrorDescription(errno));
    }
}

QByteArray ReadWholeFile(const QString& path) {
    TextFileReader reader(path);
    QByteArray bytes;
    if (const int error = ReadToEnd(reader.Descriptor(), reader.SizeHint(), bytes))
        throw EFOpenError(FullPath(path), SystemErrorDescription(error));
    return bytes;
}

TextEncoding EncodingOf(QByteArrayView bytes) {
    if (bytes.startsWith(kUtf8Mark)) return TextEncoding::Utf8;
    if (bytes.startsWith(kUtf16LEMark)) return TextEncoding::Utf16LE;
    if (bytes.startsWith(kUtf16BEMark)) return TextEncoding::Utf16BE;
    return TextEncoding::SystemDefault;
}

qsizetype DecodeTextPiece(QByteArrayView bytes, TextEncoding encoding, bool last, QString& into) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return DecodeCodePagePiece(bytes, CodePage::Utf8, last, into);
        case TextEncoding::Utf16LE:
            return DecodeUtf16Piece(bytes, QStringConverter::Utf16LE, last, into);
        case TextEncoding::Utf16BE:
            return DecodeUtf16Piece(bytes, QStringConverter::Utf16BE, last, into);
        case TextEncoding::SystemDefault:
            break;
    }
    return DecodeCodePagePiece(bytes, SystemCodePage(), last, into);
}

QString DecodeTextBody(QByteArrayView body, TextEncoding encoding) {
    QString text;
    DecodeTextPiece(body, encoding, true, text);
    return text;
}

DecodedText DecodeText(const QByteArray& bytes) {
    const TextEncoding encoding = EncodingOf(bytes);
    return {DecodeTextBody(QByteArrayView(bytes).sliced(ByteOrderMark(encoding).size()), encoding), encoding};
}

QByteArray EncodeTextBody(QStringView text, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return EncodeCodePage(text, CodePage::Utf8);
        case TextEncoding::Utf16LE:
            return EncodeUtf16(text, QStringConverter::Utf16LE);
        case TextEncoding::Utf16BE:
            return EncodeUtf16(text, QStringConverter::Utf16BE);
        case TextEncoding::SystemDefault:
            break;
    }
    return EncodeCodePage(text, SystemCodePage());
}

QByteArray EncodeText(QStringView text, TextEncoding encoding) {
    return ByteOrderMark(encoding) + EncodeTextBody(text, encoding);
}

}  // namespace kestova
