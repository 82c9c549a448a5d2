#include "core/text_file.h"

#include "core/code_page.h"
#include "core/errors.h"
#include "core/file_descriptor.h"
#include "core/posix_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>

namespace kestova {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LEMark("\xFF\xFE", 2);
const QByteArray kUtf16BEMark("\xFE\xFF", 2);

// The array of a file found longer than its size said doubles, and grows by
// this much at the least.
constexpr qsizetype kSmallestGrowth = 4096;

// Leaves a U+FEFF that follows the mark in the text: it is a character of it.
QString DecodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray EncodeUtf16(QStringView text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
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
    // Non-blocking, so that a FIFO of that name cannot hold the thread; only a
    // regular file is read.
    file_.Reset(::open(NativePath(path_).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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

QByteArray TextFileReader::ReadWhole() {
    if (::lseek(file_.Get(), 0, SEEK_SET) != 0) throw EFOpenError(path_, SystemErrorDescription(errno));
    return ReadRest({});
}

QByteArray TextFileReader::ReadRest(QByteArrayView start) {
    // Read straight into the array, sized from the file's size: one
    // allocation and no copy on the way. The byte beyond that size takes the
    // read that finds the end. The size is only a hint: the file may have
    // changed since, and some files (in /proc) say 0 and hold text.
    QByteArray bytes(std::max(sizeHint_, start.size()) + 1, Qt::Uninitialized);
    std::copy(start.begin(), start.end(), bytes.data());
    qsizetype filled = start.size();
    for (;;) {
        if (filled == bytes.size()) bytes.resize(filled + std::max(filled, kSmallestGrowth));
        const qsizetype count = Read(bytes.data() + filled, bytes.size() - filled);
        if (count == 0) break;
        filled += count;
    }
    if (filled == 0) return {};
    bytes.resize(filled);
    return bytes;
}

QByteArray ReadWholeFile(const QString& path) {
    return TextFileReader(path).ReadWhole();
}

TextEncoding EncodingOf(QByteArrayView bytes) {
    if (bytes.startsWith(kUtf8Mark)) return TextEncoding::Utf8;
    if (bytes.startsWith(kUtf16LEMark)) return TextEncoding::Utf16LE;
    if (bytes.startsWith(kUtf16BEMark)) return TextEncoding::Utf16BE;
    return TextEncoding::SystemDefault;
}

QString DecodeTextBody(QByteArrayView body, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return DecodeCodePage(body, CodePage::Utf8);
        case TextEncoding::Utf16LE:
            return DecodeUtf16(body, QStringConverter::Utf16LE);
        case TextEncoding::Utf16BE:
            return DecodeUtf16(body, QStringConverter::Utf16BE);
        case TextEncoding::SystemDefault:
            break;
    }
    return DecodeCodePage(body, SystemCodePage());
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
