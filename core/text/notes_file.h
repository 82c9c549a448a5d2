// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The notes file: the executable's path with the extension ".todo", holding
// the notes page's text in the encoding it was found in.

#include "core/io/folder_place.h"
#include "core/text/text_file.h"

#include <QString>
#include <limits>
#include <optional>

namespace kestova {

// The extension (from the last "." after the last "/") replaced by ".todo",
// or ".todo" appended to a name without one.
QString NotesFilePath(const QString& executablePath);

// Nothing when no file (or a folder) of that name exists. Otherwise the text,
// cut at the first NUL, with every CR LF, lone CR and lone LF made CR LF, and
// the encoding found. Throws EFOpenError, and EInvalidOperation ("Text
// exceeds memo capacity") once the text passes `capacity` characters: the
// reading stops there, so a huge file costs the memory of the capacity.
std::optional<DecodedText> LoadNotesFile(const QString& path,
                                         qsizetype capacity = std::numeric_limits<qsizetype>::max());

// Writes the text unchanged in the encoding remembered from the load (with
// its mark), or in the default code page without a mark when none was
// loaded. Throws EFCreateError, EWriteError, EEncodingError.
void SaveNotesFile(const QString& path, const QString& text, std::optional<TextEncoding> encoding);

// The same for a name in the held folder.
std::optional<DecodedText> LoadNotesFile(const FolderPlace& place, const QByteArray& name,
                                         qsizetype capacity = std::numeric_limits<qsizetype>::max());
void SaveNotesFile(const FolderPlace& place, const QByteArray& name, const QString& text,
                   std::optional<TextEncoding> encoding);

}  // namespace kestova
