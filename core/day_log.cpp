#include "core/day_log.h"

#include "core/file_append.h"
#include "core/text_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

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

// The whole file as the rewrite writes it: CR LF after every line.
QString JoinWithBreaks(const QStringList& lines, qsizetype extraCapacity) {
    qsizetype size = extraCapacity;
    for (const QString& line : lines) size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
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

void AppendLogEntry(const DayLogContext& context, int32_t responseTime, QString& dirName, QString& fName) {
    // A folder that cannot be made shows up as the failure to create the file.
    QDir().mkpath(dirName);

    fName = GetLogFileName(context.ExecutableFolder, context.Clock->Now(), dirName);

    QByteArray existing;
    const QFileInfo info(fName);
    const bool exists = info.exists() && !info.isDir();
    if (exists) existing = ReadWholeFile(fName);
    const DecodedText decoded = DecodeText(existing);
    const QStringList lines = SplitLines(decoded.Text);

    const RegionalSeparators separators = context.Separators ? context.Separators() : RegionalSeparators();
    const QString line = RenderLogLine(context.Clock->Now(), responseTime, separators) + "\r\n";
    const QByteArray lineBytes = EncodeTextBody(line, decoded.Encoding);

    // When the file is already exactly what a rewrite would write, the rewrite
    // would only add the new line's bytes at its end: append just those.
    // Anything else (a new file, other line breaks, a missing last break, a
    // NUL) is rewritten whole, atomically, so a failure never damages the log.
    QByteArray whole = EncodeText(JoinWithBreaks(lines, line.size()), decoded.Encoding);
    if (exists && whole == existing && AppendToFile(fName, existing.size(), lineBytes)) return;
    whole += lineBytes;
    ReplaceFile(fName, whole);
}

}  // namespace kestova
