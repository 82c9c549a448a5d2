// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The daily log files: a "LOG" folder beside the executable, one file per
// local day named "yyyymmdd.log", one line per probe cycle.

#include "core/clock.h"
#include "core/io/file_append.h"
#include "core/text/regional_separators.h"
#include "core/text/text_file.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

namespace kestova {

// The log folder of an executable folder: "<folder>/LOG".
QString LogFolderOf(const QString& executableFolder);

// "yyyymmdd" of a date, digits only.
QString DayStamp(const QDate& date);

// The full path of the log file of the date's day; sets dirName to the log
// folder. Creates nothing and never fails.
QString GetLogFileName(const QString& executableFolder, const QDateTime& date, QString& dirName);

// "yyyy/mm/dd hh:nn:ss <responseTime>" with the regional separators.
QString RenderLogLine(const QDateTime& time, int32_t responseTime, const RegionalSeparators& separators);

// How long a cycle goes on trying to append to a log that another writer
// holds locked before it gives up its line: a writer that holds it for a
// moment costs none. The tries never wait themselves (LockRetry spaces them
// out from the event loop).
inline constexpr std::chrono::milliseconds kLogLockWait{1000};

// What the last append left in its file, so that the next append to a file
// nobody has touched since need not read it. The caller keeps it from one
// append to the next; it starts empty, and an append that fails empties it.
struct LastAppend {
    FileState File;
    TextEncoding Encoding = TextEncoding::SystemDefault;
};

struct DayLogContext {
    QString ExecutableFolder;
    const kestova::Clock* Clock = nullptr;
    // Read when the line is rendered, so a change of the regional settings
    // takes effect at the next line.
    std::function<RegionalSeparators()> Separators;
    // Kept by the caller between appends; none means every append checks
    // the whole file.
    LastAppend* Last = nullptr;
    // The files' folder held open, which LOG lies in (ExecutableFolder names
    // it), or -1: then the log is found by its path at every append.
    int Folder = -1;
};

// Tries once to append one line for the current local time to today's log
// file. One clock reading per try picks the file (and sets fName, also when
// the try then fails or meets the lock) and dates the line. Throws
// EFOpenError, EFCreateError, EWriteError; a lock another writer or reader
// has is Locked with WhenLocked::Report, one of the first two with Fail.
AppendOutcome AppendLogEntry(const DayLogContext& context, int32_t responseTime, QString& dirName,
                             QString& fName, WhenLocked whenLocked = WhenLocked::Fail);

// Tries once to append the line (without its break) to the log file at the
// path: in place when the file is exactly what the last append left or
// already in the form a rewrite gives, otherwise by a rewrite of the whole
// file. Needs no clock and no window and never waits. A try that meets the
// lock leaves `last` as it was. Throws and meets the lock as AppendLogEntry
// does.
AppendOutcome AppendLogLine(const QString& path, const QString& line, WhenLocked whenLocked,
                            LastAppend* last);

// The same for a name relative to a place (the held folder); with
// `makeFolder` a missing log folder is made in it.
AppendOutcome AppendLogLine(const FolderPlace& place, const QByteArray& name, const QString& line,
                            WhenLocked whenLocked, LastAppend* last, bool makeFolder = false);

}  // namespace kestova
