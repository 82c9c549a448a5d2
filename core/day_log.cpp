// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/day_log.h"

#include "core/file_append.h"
#include "core/log_rewrite.h"
#include "core/posix_io.h"
#include "core/text_file.h"

#include <QDir>

#include <algorithm>
#include <cstdint>

namespace kestova {

namespace {

QString WithDelimiter(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

QString FourDigitYear(int year) {
    return QString::asprintf("%04d", year);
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
    line += FourDigitYear(day.year()) + separators.Date + TwoDigits(day.month()) + separators.Date +
            TwoDigits(day.day());
    line += u' ';
    line += TwoDigits(clock.hour()) + separators.Time + TwoDigits(clock.minute()) + separators.Time +
            TwoDigits(clock.second());
    line += u' ';
    line += QString::number(responseTime);
    return line;
}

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
    if (file.Locked()) {
        // Nothing was read or written: what was left is still known.
        memory = before;
        return AppendOutcome::Locked;
    }
    const QString withBreak = line + QLatin1String("\r\n");

    // A file exactly as the last append left it is in the rewrite's form
    // already: the new line goes after it, unread.
    if (before.File.Matches(file.Target(), file.Status())) {
        memory = {file.Extend(EncodeTextBody(withBreak, before.Encoding)), before.Encoding};
        return AppendOutcome::Written;
    }

    // When the file is already exactly what a rewrite would write, the rewrite
    // would only add the new line's bytes at its end: append just those.
    // Anything else (other line breaks, a missing last break, a NUL) is
    // rewritten whole, atomically, so a failure never damages the log.
    const LogScan scan = ScanLog(file);
    const QByteArray encoded = EncodeTextBody(withBreak, scan.Encoding);
    if (scan.InRewriteForm) {
        memory = {file.Extend(encoded), scan.Encoding};
        return AppendOutcome::Written;
    }
    memory = {
        file.Replace([&](int descriptor) { return WriteRewrite(file, scan.Encoding, encoded, descriptor); }),
        scan.Encoding};
    return AppendOutcome::Written;
}

AppendOutcome AppendLogEntry(const DayLogContext& context, int32_t responseTime, QString& dirName,
                             QString& fName, WhenLocked whenLocked) {
    // A folder that cannot be made shows up as the failure to create the file.
    QDir().mkpath(dirName);

    // One reading for both: the line goes into the file of the day it is
    // dated, also when midnight passes while the append runs.
    const QDateTime now = context.Clock->Now();
    fName = GetLogFileName(context.ExecutableFolder, now, dirName);
    const RegionalSeparators separators = context.Separators ? context.Separators() : RegionalSeparators();
    return AppendLogLine(fName, RenderLogLine(now, responseTime, separators), whenLocked, context.Last);
}

}  // namespace kestova
