// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/day_log.h"

#include "core/io/file_append.h"
#include "core/io/posix_io.h"
#include "core/log/log_rewrite.h"
#include "core/text/text_file.h"

#include <QDir>

#include <algorithm>
#include <cstdint>

namespace kestova {

namespace {

QString WithDelimiter(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Appends the value's decimal digits, at least `width` of them.
void AppendDigits(QString& into, int value, int width) {
    char16_t digits[12];
    int count = 0;
    unsigned magnitude = value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The width counts the sign, as printf's "%04d" does.
    const int least = value < 0 ? width - 1 : width;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 || count < least);
    if (value < 0) into += u'-';
    while (count > 0) into += QChar(digits[--count]);
}

QString TwoDigits(int value) {
    QString text;
    AppendDigits(text, value, 2);
    return text;
}

QString FourDigitYear(int year) {
    return QString::asprintf("%04d", year);
}

// The line with its break, encoded for the log: the bytes of an ASCII line
// as they stand in every encoding a log can have but UTF-16 (the code pages
// are UTF-8 and Latin-1), without an encoder.
QByteArray EncodedLineWithBreak(const QString& line, TextEncoding encoding) {
    if (encoding != TextEncoding::Utf16LE && encoding != TextEncoding::Utf16BE) {
        const qsizetype size = line.size();
        QByteArray bytes(size + 2, Qt::Uninitialized);
        char16_t top = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t unit = line.at(i).unicode();
            top |= unit;
            bytes[i] = static_cast<char>(unit);
        }
        if (top < 0x80) {
            bytes[size] = '\r';
            bytes[size + 1] = '\n';
            return bytes;
        }
    }
    return EncodeTextBody(line + QLatin1String("\r\n"), encoding);
}

// What a log's bytes are read in, for the check and for the rewrite: the
// memory an append needs whatever the file's size.
constexpr qsizetype kPieceSize = 64 * 1024;

struct LogScan {
    TextEncoding Encoding = TextEncoding::SystemDefault;
    bool InRewriteForm = true;
};

// Reads the file from its start: its mark, and whether its body is in the
// rewrite's form, up to the first piece that shows it is not.
LogScan ScanLog(FileAppend& file) {
    QByteArray piece(kPieceSize, Qt::Uninitialized);
    qsizetype filled = 0;
    // The mark decides: wait for its three bytes, or the end.
    while (filled < 3) {
        const qsizetype count = file.Read(piece.data() + filled, kPieceSize - filled);
        if (count == 0) break;
        filled += count;
    }
    LogScan scan;
    scan.Encoding = EncodingOf(QByteArrayView(piece.constData(), filled));
    const qsizetype markSize = ByteOrderMark(scan.Encoding).size();
    RewriteFormCheck check(scan.Encoding);
    bool inForm = check.Add(QByteArrayView(piece.constData() + markSize, filled - markSize));
    while (inForm) {
        const qsizetype count = file.Read(piece.data(), kPieceSize);
        if (count == 0) break;
        inForm = check.Add(QByteArrayView(piece.constData(), count));
    }
    scan.InRewriteForm = check.Finish();
    return scan;
}

// Writes the file's rewrite, read again from its start, and the new line
// into the descriptor. Returns 0 or the errno of the write that failed.
int WriteRewrite(FileAppend& file, TextEncoding encoding, QByteArrayView line, int descriptor) {
    file.Rewind();
    QByteArray piece(kPieceSize, Qt::Uninitialized);
    QByteArray out = ByteOrderMark(encoding);
    out.reserve(2 * kPieceSize + line.size());  // a piece of lone breaks doubles
    qsizetype markLeft = out.size();
    LogRewriter rewriter(encoding);
    for (bool first = true;; first = false) {
        // A hole is NULs, which the rewrite drops (in UTF-16 too: a hole
        // starts and ends on whole blocks, so on whole units). The mark
        // stands before any.
        if (!first) file.SkipHole();
        const qsizetype count = file.Read(piece.data(), kPieceSize);
        if (count == 0) break;
        const qsizetype mark = std::min(markLeft, count);
        markLeft -= mark;
        rewriter.Add(QByteArrayView(piece.constData() + mark, count - mark), out);
        if (out.size() >= kPieceSize) {
            if (const int error = WriteAll(descriptor, out)) return error;
            out.resize(0);
        }
    }
    rewriter.Finish(out);
    out += line;
    return WriteAll(descriptor, out);
}

}  // namespace

QString LogFolderOf(const QString& executableFolder) {
    return WithDelimiter(executableFolder) + "LOG";
}

QString DayStamp(const QDate& date) {
    return FourDigitYear(date.year()) + TwoDigits(date.month()) + TwoDigits(date.day());
}

QString GetLogFileName(const QString& executableFolder, const QDateTime& date, QString& dirName) {
    dirName = LogFolderOf(executableFolder);
    return WithDelimiter(dirName) + DayStamp(date.date()) + ".log";
}

QString RenderLogLine(const QDateTime& time, int32_t responseTime, const RegionalSeparators& separators) {
    const QDate day = time.date();
    const QTime clock = time.time();
    QString line;
    line.reserve(32);
    AppendDigits(line, day.year(), 4);
    line += separators.Date;
    AppendDigits(line, day.month(), 2);
    line += separators.Date;
    AppendDigits(line, day.day(), 2);
    line += u' ';
    AppendDigits(line, clock.hour(), 2);
    line += separators.Time;
    AppendDigits(line, clock.minute(), 2);
    line += separators.Time;
    AppendDigits(line, clock.second(), 2);
    line += u' ';
    AppendDigits(line, responseTime, 1);
    return line;
}

namespace {

// A line to append: its characters, or, where they are all ASCII, its bytes
// with the break (which every encoding of a log but UTF-16 writes as they
// stand), rendered without a QString.
struct LogLine {
    QString Text;
    QByteArrayView AsciiWithBreak;

    // The bytes with the break in the encoding; `storage` keeps them when
    // they must be made.
    QByteArrayView Encoded(TextEncoding encoding, QByteArray& storage) const {
        const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
        if (!AsciiWithBreak.isEmpty() && !utf16) return AsciiWithBreak;
        const QString text = AsciiWithBreak.isEmpty() ? Text : QString::fromLatin1(AsciiWithBreak.chopped(2));
        storage = EncodedLineWithBreak(text, encoding);
        return storage;
    }
};

// Both kinds of append, once the file is open and locked.
AppendOutcome AppendToLockedLog(FileAppend& file, const LogLine& line, LastAppend& memory,
                                const LastAppend& before) {
    if (file.Locked()) {
        // Nothing was read or written: what was left is still known.
        memory = before;
        return AppendOutcome::Locked;
    }
    QByteArray storage;

    // A file exactly as the last append left it is in the rewrite's form
    // already: the new line goes after it, unread.
    if (before.File.Matches(file.Target(), file.Status())) {
        memory = {file.Extend(line.Encoded(before.Encoding, storage)), before.Encoding};
        return AppendOutcome::Written;
    }

    // When the file is already exactly what a rewrite would write, the rewrite
    // would only add the new line's bytes at its end: append just those.
    // Anything else (other line breaks, a missing last break, a NUL) is
    // rewritten whole, atomically, so a failure never damages the log.
    const LogScan scan = ScanLog(file);
    const QByteArrayView encoded = line.Encoded(scan.Encoding, storage);
    if (scan.InRewriteForm) {
        memory = {file.Extend(encoded), scan.Encoding};
        return AppendOutcome::Written;
    }
    memory = {
        file.Replace([&](int descriptor) { return WriteRewrite(file, scan.Encoding, encoded, descriptor); }),
        scan.Encoding};
    return AppendOutcome::Written;
}

// Puts the value's decimal digits, at least `width` of them, at `at`;
// returns the end.
char* PutDigits(char* at, int value, int width) {
    char digits[12];
    int count = 0;
    unsigned magnitude = value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The width counts the sign, as printf's "%04d" does.
    const int least = value < 0 ? width - 1 : width;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 || count < least);
    if (value < 0) *at++ = '-';
    while (count > 0) *at++ = digits[--count];
    return at;
}

// Puts a separator that is empty or one ASCII character; false for any
// other.
bool PutSeparator(char*& at, const QString& separator) {
    if (separator.isEmpty()) return true;
    if (separator.size() != 1 || separator.at(0).unicode() >= 0x80) return false;
    *at++ = static_cast<char>(separator.at(0).unicode());
    return true;
}

// The line RenderLogLine gives, with its break, as ASCII bytes into
// `buffer` (48 bytes); false where a separator is no ASCII character.
bool RenderAsciiLogLine(const QDate& day, const QTime& clock, int32_t responseTime,
                        const RegionalSeparators& separators, char* buffer, qsizetype& size) {
    char* at = PutDigits(buffer, day.year(), 4);
    if (!PutSeparator(at, separators.Date)) return false;
    at = PutDigits(at, day.month(), 2);
    if (!PutSeparator(at, separators.Date)) return false;
    at = PutDigits(at, day.day(), 2);
    *at++ = ' ';
    at = PutDigits(at, clock.hour(), 2);
    if (!PutSeparator(at, separators.Time)) return false;
    at = PutDigits(at, clock.minute(), 2);
    if (!PutSeparator(at, separators.Time)) return false;
    at = PutDigits(at, clock.second(), 2);
    *at++ = ' ';
    at = PutDigits(at, responseTime, 1);
    *at++ = '\r';
    *at++ = '\n';
    size = at - buffer;
    return true;
}

// Whether the path fields already name the day's log of the folder, so that
// an append of the same day builds no path text.
bool PathsName(const QString& executableFolder, QLatin1StringView stamp, const QString& dirName,
               const QString& fName) {
    const qsizetype folderSize = executableFolder.size() + (executableFolder.endsWith(u'/') ? 0 : 1) + 3;
    return dirName.size() == folderSize && dirName.startsWith(executableFolder) && dirName.endsWith(u"LOG") &&
           fName.size() == folderSize + 1 + stamp.size() && fName.startsWith(dirName) &&
           fName.endsWith(stamp);
}

}  // namespace

AppendOutcome AppendLogLine(const QString& path, const QString& line, WhenLocked whenLocked,
                            LastAppend* last) {
    LastAppend none;
    LastAppend& memory = last ? *last : none;
    const LastAppend before = memory;
    // Until this append has succeeded, nothing is known of the file.
    memory.File.Known = false;
    // From here to the end the file is locked: what is written is decided
    // from the file as it stands under the lock.
    FileAppend file(path, whenLocked);
    return AppendToLockedLog(file, LogLine{line, {}}, memory, before);
}

AppendOutcome AppendLogLine(const FolderPlace& place, const QByteArray& name, const QString& line,
                            WhenLocked whenLocked, LastAppend* last, bool makeFolder) {
    LastAppend none;
    LastAppend& memory = last ? *last : none;
    const LastAppend before = memory;
    memory.File.Known = false;
    FileAppend file(place, name, whenLocked, &before.File, makeFolder);
    return AppendToLockedLog(file, LogLine{line, {}}, memory, before);
}

AppendOutcome AppendLogEntry(const DayLogContext& context, int32_t responseTime, QString& dirName,
                             QString& fName, WhenLocked whenLocked) {
    // Without a held folder, the log folder is made by its path; a folder
    // that cannot be made shows up as the failure to create the file.
    if (context.Folder < 0) QDir().mkpath(dirName);

    // One reading for both: the line goes into the file of the day it is
    // dated, also when midnight passes while the append runs.
    const QDateTime now = context.Clock->Now();
    const QDate day = now.date();
    // "LOG/yyyymmdd.log": the path fields are built again only when the day
    // (or the folder) changes. A year of any size fits.
    char name[32] = {'L', 'O', 'G', '/'};
    char* end = PutDigits(PutDigits(PutDigits(name + 4, day.year(), 4), day.month(), 2), day.day(), 2);
    end = std::copy_n(".log", 4, end);
    const QLatin1StringView stamp(name + 4, end - (name + 4));
    if (!PathsName(context.ExecutableFolder, stamp, dirName, fName))
        fName = GetLogFileName(context.ExecutableFolder, now, dirName);

    const RegionalSeparators separators = context.Separators ? context.Separators() : RegionalSeparators();
    char ascii[48];
    qsizetype asciiSize = 0;
    LogLine line;
    if (RenderAsciiLogLine(day, now.time(), responseTime, separators, ascii, asciiSize))
        line.AsciiWithBreak = QByteArrayView(ascii, asciiSize);
    else
        line.Text = RenderLogLine(now, responseTime, separators);

    LastAppend none;
    LastAppend& memory = context.Last ? *context.Last : none;
    const LastAppend before = memory;
    // Until this append has succeeded, nothing is known of the file.
    memory.File.Known = false;
    if (context.Folder < 0) {
        FileAppend file(fName, whenLocked);
        return AppendToLockedLog(file, line, memory, before);
    }
    // The name the last append kept, where it is the same, costs no copy.
    const QByteArrayView nameView(name, end - name);
    const QByteArray relative = before.File.Target == nameView ? before.File.Target : nameView.toByteArray();
    FileAppend file(FolderPlace{context.Folder, context.ExecutableFolder}, relative, whenLocked, &before.File,
                    true);
    return AppendToLockedLog(file, line, memory, before);
}

}  // namespace kestova
