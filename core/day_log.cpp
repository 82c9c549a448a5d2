#include "core/day_log.h"

#include "core/file_append.h"
#include "core/file_replace.h"
#include "core/line_split.h"
#include "core/text_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    if (!body.endsWith("\r\n")) return false;
    // Every LF must follow a CR and every CR be followed by an LF: the LF
    // positions are the CR positions moved on by one. Sixteen bytes are
    // compared at a time; `carry` is a CR at the end of the previous block.
    const auto* byte = reinterpret_cast<const unsigned char*>(body.data());
    const auto* const end = byte + body.size();
    uint32_t carry = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    for (; end - byte >= 16; byte += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(byte));
        const auto crs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        const auto lfs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        const auto nuls = _mm_movemask_epi8(_mm_cmpeq_epi8(block, nul));
        if (nuls != 0 || lfs != (((crs << 1) | carry) & 0xFFFFu)) return false;
        carry = crs >> 15;
    }
#endif
    for (; byte < end; ++byte) {
        const uint32_t isCr = *byte == '\r', isLf = *byte == '\n';
        if (*byte == '\0' || isLf != carry) return false;
        carry = isCr;
    }
    return carry == 0;
}

bool IsAlreadyRewritten(const QByteArray& existing, TextEncoding encoding) {
    const QByteArrayView body = QByteArrayView(existing).sliced(ByteOrderMark(encoding).size());
    if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::SystemDefault)
        return IsInRewriteForm(body);
    // UTF-16: compare with the rewrite itself.
    const DecodedText decoded = DecodeText(existing);
    return EncodeText(JoinWithBreaks(SplitLines(decoded.Text), 0), encoding) == existing;
}

QByteArray RewriteOf(const QByteArray& existing, const QString& line) {
    const DecodedText decoded = DecodeText(existing);
    const QStringList lines = SplitLines(decoded.Text);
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

    QByteArray existing;
    const QFileInfo info(fName);
    const bool exists = info.exists() && !info.isDir();
    if (exists) existing = ReadWholeFile(fName);
    const TextEncoding encoding = EncodingOf(existing);

    const RegionalSeparators separators = context.Separators ? context.Separators() : RegionalSeparators();
    const QString line = RenderLogLine(context.Clock->Now(), responseTime, separators) + "\r\n";
    const QByteArray lineBytes = EncodeTextBody(line, encoding);

    // When the file is already exactly what a rewrite would write, the rewrite
    // would only add the new line's bytes at its end: append just those.
    // Anything else (a new file, other line breaks, a missing last break, a
    // NUL) is rewritten whole, atomically, so a failure never damages the log.
    if (exists && IsAlreadyRewritten(existing, encoding) && AppendToFile(fName, existing.size(), lineBytes))
        return;
    ReplaceFile(fName, RewriteOf(existing, line));
}

}  // namespace kestova
