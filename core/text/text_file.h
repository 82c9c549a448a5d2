// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Text files: reading them, and their encodings. A byte-order mark decides the
// encoding on reading and is written again on writing; a file without one is
// in the system's 8-bit default code page.

#include "core/io/file_descriptor.h"
#include "core/io/folder_place.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestova {

enum class TextEncoding {
    SystemDefault,  // the locale's 8-bit code page, no mark
    Utf8,           // EF BB BF
    Utf16LE,        // FF FE
    Utf16BE,        // FE FF
};

struct DecodedText {
    QString Text;
    TextEncoding Encoding = TextEncoding::SystemDefault;
};

// The whole file, read under a shared lock (others may read, not write).
// Throws EFOpenError.
QByteArray ReadWholeFile(const QString& path);

// A file opened as ReadWholeFile opens it (the same checks, errors and
// shared lock, held while the reader lives), for reading a piece at a time:
// a reader that keeps only its current piece needs memory for that piece,
// not for the file.
class TextFileReader {
public:
    // Throws EFOpenError.
    explicit TextFileReader(const QString& path);
    // The same for a name relative to the place.
    TextFileReader(const FolderPlace& place, const QByteArray& name);

    // The file's size when it was opened: a hint only, it may change.
    qsizetype SizeHint() const { return sizeHint_; }
    // Reads the next bytes into [into, into + room); 0 at the end of the
    // file. Throws EFOpenError.
    qsizetype Read(char* into, qsizetype room);
    int Descriptor() const { return file_.Get(); }

private:
    void Open(const FolderPlace& place, const QByteArray& name);

    QString path_;
    FileDescriptor file_;
    qsizetype sizeHint_ = 0;
};

// The encoding that the bytes' mark names; SystemDefault without one.
TextEncoding EncodingOf(QByteArrayView bytes);

// Decodes bytes that follow the mark of the encoding (or begin a file without
// one): DecodeText without looking for a mark.
QString DecodeTextBody(QByteArrayView body, TextEncoding encoding);

// Decodes one piece of a body that is read a piece at a time: appends its
// characters to `into` and returns how many of its bytes it used. That is
// all of them for the last piece; otherwise the bytes of a character that
// the next piece may finish (at most three) are left to start the next one.
// The pieces give the text that DecodeTextBody gives for the whole body.
qsizetype DecodeTextPiece(QByteArrayView bytes, TextEncoding encoding, bool last, QString& into);

// Decodes bytes by their mark (which is not part of the text). Bytes of a
// file without a mark that are not valid in the default code page, and the
// odd last byte of a UTF-16 file, are kept so that EncodeText gives them
// back unchanged.
DecodedText DecodeText(const QByteArray& bytes);

// The mark of the encoding (if it has one) followed by the encoded text.
// Throws EEncodingError when the default code page cannot hold a character.
QByteArray EncodeText(QStringView text, TextEncoding encoding);

// The byte-order mark of an encoding; empty for the default code page.
QByteArray ByteOrderMark(TextEncoding encoding);

// The encoded text without the mark: what follows bytes already in a file.
QByteArray EncodeTextBody(QStringView text, TextEncoding encoding);

}  // namespace kestova
