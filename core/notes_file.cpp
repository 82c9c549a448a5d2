// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/notes_file.h"
#include "core/file_replace.h"

#include <QFileInfo>
#include <cstring>

namespace kestova {

namespace {

// What the file is read in.
constexpr qsizetype kPieceSize = 64 * 1024;
// The bytes of a character that one piece leaves to the next, at the most.
constexpr qsizetype kMostLeftBytes = 3;

QString WithCrLfBreaks(QStringView text) {
    QString result;
    result.reserve(text.size() + text.size() / 16);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            result += QLatin1String("\r\n");
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace

QString NotesFilePath(const QString& executablePath) {
    const qsizetype slash = executablePath.lastIndexOf(u'/');
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    if (dot > slash) return executablePath.left(dot) + ".todo";
    return executablePath + ".todo";
}

std::optional<DecodedText> LoadNotesFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) return std::nullopt;
    // Read and decoded a piece at a time up to the first NUL, which ends the
    // text: what follows it costs neither time nor memory.
    TextFileReader reader(path);
    QByteArray bytes(kPieceSize + kMostLeftBytes, Qt::Uninitialized);
    qsizetype kept = 0;  // bytes left by the last piece (or the mark's first ones)
    std::optional<TextEncoding> encoding;
    QString text;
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
        const qsizetype decodedBefore = text.size();
        const qsizetype used = DecodeTextPiece(piece, *encoding, last, text);
        const qsizetype nul = text.indexOf(QChar(u'\0'), decodedBefore);
        if (nul >= 0) {
            text.truncate(nul);
            break;
        }
        if (last) break;
        kept = piece.size() - used;
        std::memmove(bytes.data(), piece.data() + used, static_cast<size_t>(kept));
    }
    return DecodedText{WithCrLfBreaks(text), *encoding};
}

void SaveNotesFile(const QString& path, const QString& text, std::optional<TextEncoding> encoding) {
    ReplaceFile(path, EncodeText(text, encoding.value_or(TextEncoding::SystemDefault)));
}

}  // namespace kestova
