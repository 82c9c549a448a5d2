// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/notes_file.h"

#include "core/errors.h"
#include "core/io/file_replace.h"
#include "core/io/posix_io.h"
#include "core/text/text_piece_reader.h"

#include <sys/stat.h>

namespace kestova {

namespace {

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
    TextFileReader file(place, name);
    TextPieceReader pieces(file);
    QString decoded;
    QString text;
    bool afterCr = false;
    while (pieces.Next()) {
        decoded.resize(0);
        const qsizetype used = DecodeTextPiece(pieces.Bytes(), pieces.Encoding(), pieces.Last(), decoded);
        const qsizetype nul = decoded.indexOf(QChar(u'\0'));
        AppendWithCrLfBreaks(QStringView(decoded).first(nul < 0 ? decoded.size() : nul), afterCr, text);
        if (text.size() > capacity) throw EInvalidOperation::TextExceedsMemoCapacity();
        if (nul >= 0) break;
        pieces.Carry(used);
    }
    return DecodedText{text, pieces.Encoding()};
}

void SaveNotesFile(const QString& path, const QString& text, std::optional<TextEncoding> encoding) {
    ReplaceFile(path, EncodeText(text, encoding.value_or(TextEncoding::SystemDefault)));
}

void SaveNotesFile(const FolderPlace& place, const QByteArray& name, const QString& text,
                   std::optional<TextEncoding> encoding) {
    ReplaceFile(place, name, EncodeText(text, encoding.value_or(TextEncoding::SystemDefault)));
}

}  // namespace kestova
