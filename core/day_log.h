#pragma once
// The daily log files: a "LOG" folder beside the executable, one file per
// local day named "yyyymmdd.log", one line per probe cycle.

#include "core/clock.h"
#include "core/regional_separators.h"

#include <QDate>
#include <QDateTime>
#include <QString>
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

struct DayLogContext {
    QString ExecutableFolder;
    const kestova::Clock* Clock = nullptr;
    // Read when the line is rendered, so a change of the regional settings
    // takes effect at the next line.
    std::function<RegionalSeparators()> Separators;
};

// Appends one line for the current local time to today's log file. The
// first clock reading picks the file (and sets fName, also when the append
// then fails), the second dates the line. Throws EFOpenError, EFCreateError,
// EWriteError.
void AppendLogEntry(const DayLogContext& context, int32_t responseTime, QString& dirName, QString& fName);

}  // namespace kestova
