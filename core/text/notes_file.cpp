// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/notes_file.h"
#include "core/errors.h"
#include "core/io/file_replace.h"

#include "core/io/posix_io.h"

#include <sys/stat.h>
#include <cstring>

namespace kestova {

namespace {

// What the file is read in.
constexpr qsizetype kPieceSize = 64 * 1024;
// The bytes of a character that one piece leaves to the next, at the most.
constexpr qsizetype kMostLeftBytes = 3;

// Appends the piece with every CR LF, lone CR and lone LF made CR LF. A CR
// that ends one piece and an LF that starts the next are one break.
void AppendWithCrLfBreaks(QStringView piece, bool& afterCr, QString& into) {
    for (const QChar c : piece) {
        const bool skip = afterCr && c == u'\n';
        afterCr = c == u'\r';
        if (skip) continue;
        if (c == u'\r' || c == u'\n')
            into += QLatin1String("\r\n");
        else
            into += c;
    }
}

}  // namespace

QString NotesFilePath(const QString& executablePath) {
    const qsizetype slash = executablePath.lastIndexOf(u'/');
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    if (dot > slash) return executablePath.left(dot) + ".todo";
    return executablePath + ".todo";
}

std::optional<DecodedText> LoadNotesFile(const QString& path, qsizetype capacity) {
    return LoadNotesFile(FolderPlace{}, NativePath(FullPath(path)), capacity);
}

std::optional<DecodedText> LoadNotesFile(const FolderPlace& place, const QByteArray& name,
                                         qsizetype capacity) {
    struct stat status {};
    if (::fstatat(place.Descriptor, name.constData(), &status, 0) != 0 || S_ISDIR(status.st_mode))
        return std::nullopt;
    // Read and decoded a piece at a time up to the first NUL, which ends the
    // text, or until the text passes the capacity: what follows costs
    // neither time nor memory.
    TextFileReader reader(place, name);
    QByteArray bytes(kPieceSize + kMostLeftBytes, Qt::Uninitialized);
    qsizetype kept = 0;  // bytes left by the last piece (or the mark's first ones)
    std::optional<TextEncoding> encoding;
    QString decoded;
    QString text;
    bool afterCr = false;
    for (;;) {
        const qsizetype count = reader.Read(bytes.data() + kept, kPieceSize);
        const bool last = count == 0;
        QByteArrayView piece(bytes.constData(), kept + count);
        if (!encoding) {
            // The mark decides: wait for its three bytes, or the end.
            if (piece.size() < 3 && !last) {
                kept = piece.size();
                continue;
            }
            encoding = EncodingOf(piece);
            piece = piece.sliced(ByteOrderMark(*encoding).size());
        }
        decoded.resize(0);
        const qsizetype used = DecodeTextPiece(piece, *encoding, last, decoded);
        const qsizetype nul = decoded.indexOf(QChar(u'\0'));
        AppendWithCrLfBreaks(QStringView(decoded).first(nul < 0 ? decoded.size() : nul), afterCr, text);
        if (text.size() > capacity) throw EInvalidOperation::TextExceedsMemoCapacity();
        if (nul >= 0 || last) break;
        kept = piece.size() - used;
        std::memmove(bytes.data(), piece.data() + used, static_cast<size_t>(kept));
    }
    return DecodedText{text, *encoding};
}

void SaveNotesFile(const QString& path, const QString& text, std::optional<TextEncoding> encoding) {
    ReplaceFile(path, EncodeText(text, encoding.value_or(TextEncoding::SystemDefault)));
}

void SaveNotesFile(const FolderPlace& place, const QByteArray& name, const QString& text,
                   std::optional<TextEncoding> encoding) {
    ReplaceFile(place, name, EncodeText(text, encoding.value_or(TextEncoding::SystemDefault)));
}

}  // namespace kestova
