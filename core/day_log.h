#pragma once
// The daily log files: a "LOG" folder beside the executable, one file per
// local day named "yyyymmdd.log", one line per probe cycle.

#include "core/clock.h"
#include "core/file_append.h"
#include "core/regional_separators.h"
#include "core/text_file.h"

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

// How long an append waits for a log that another writer holds locked
// before it gives up its line: a writer that holds it for a moment costs
// none.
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
    // The longest wait for another writer's lock; the append blocks its
    // thread that long at most.
    std::chrono::milliseconds LockWait = kLogLockWait;
    // Kept by the caller between appends; none means every append checks
    // the whole file.
    LastAppend* Last = nullptr;
};

// Appends one line for the current local time to today's log file. One
// clock reading picks the file (and sets fName, also when the append then
// fails) and dates the line. Throws EFOpenError, EFCreateError, EWriteError.
void AppendLogEntry(const DayLogContext& context, int32_t responseTime, QString& dirName, QString& fName);

// Appends the line (without its break) to the log file at the path: in
// place when the file is exactly what the last append left or already in
// the form a rewrite gives, otherwise by a rewrite of the whole file. Needs
// no clock and no window, so any thread may call it. Throws as
// AppendLogEntry does.
void AppendLogLine(const QString& path, const QString& line, std::chrono::milliseconds lockWait,
                   LastAppend* last);

}  // namespace kestova
