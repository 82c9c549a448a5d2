#include "core/day_log.h"

#include "core/file_append.h"
#include "core/line_split.h"
#include "core/text_file.h"

#include <QDir>
#include <QStringList>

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

// Whether an 8-bit or UTF-8 body is already in the rewrite's form: CR LF
// after every line, no lone CR or LF, no NUL. Those bytes decode to the same
// characters in either encoding, and every other byte comes back unchanged
// from a decode and encode, so this is the same as rewriting and comparing.
bool IsInRewriteForm(QByteArrayView body) {
    if (body.isEmpty()) return true;
    if (!body.endsWith("\r\n") || body.contains('\0')) return false;
    // Every LF follows a CR, and there are as many CRs as LFs: no lone one.
    qsizetype breaks = 0;
    for (qsizetype lf = body.indexOf('\n'); lf >= 0; lf = body.indexOf('\n', lf + 1), ++breaks)
        if (lf == 0 || body[lf - 1] != '\r') return false;
    return std::count(body.begin(), body.end(), '\r') == breaks;
}

// The lines of a file's text for its rewrite. A NUL, which the program never
// writes, is dropped with nothing else: a torn write after a power cut can
// leave NULs in the middle of a file, and the lines after them are kept.
QStringList LinesToKeep(QString text) {
    text.remove(QChar(u'\0'));
    return SplitLines(text);
}

bool IsAlreadyRewritten(const QByteArray& existing, TextEncoding encoding) {
    const QByteArrayView body = QByteArrayView(existing).sliced(ByteOrderMark(encoding).size());
    if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::SystemDefault)
        return IsInRewriteForm(body);
    // UTF-16: compare with the rewrite itself.
    const DecodedText decoded = DecodeText(existing);
    return EncodeText(JoinWithBreaks(LinesToKeep(decoded.Text), 0), encoding) == existing;
}

QByteArray RewriteOf(const QByteArray& existing, const QString& line) {
    const DecodedText decoded = DecodeText(existing);
    const QStringList lines = LinesToKeep(decoded.Text);
    return EncodeText(JoinWithBreaks(lines, line.size()) + line, decoded.Encoding);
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

    // From here to the end the file is locked: what is written is decided
    // from what was read under the lock.
    FileAppend file(fName);
    const QByteArray& existing = file.Bytes();
    const TextEncoding encoding = EncodingOf(existing);

    const RegionalSeparators separators = context.Separators ? context.Separators() : RegionalSeparators();
    const QString line = RenderLogLine(context.Clock->Now(), responseTime, separators) + "\r\n";

    // When the file is already exactly what a rewrite would write, the rewrite
    // would only add the new line's bytes at its end: append just those.
    // Anything else (other line breaks, a missing last break, a NUL) is
    // rewritten whole, atomically, so a failure never damages the log.
    if (IsAlreadyRewritten(existing, encoding)) {
        file.Extend(EncodeTextBody(line, encoding));
        return;
    }
    file.Replace(RewriteOf(existing, line));
}

}  // namespace kestova
