#include "core/day_series_loader.h"

#include "core/ascii_scan.h"
#include "core/control_trim.h"
#include "core/day_log.h"
#include "core/errors.h"
#include "core/line_split.h"
#include "core/text_file.h"
#include "core/timer_switch.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestova {

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A value the log itself writes: an optional sign and up to nine digits.
template <typename Unit>
std::optional<double> PlainInteger(const Unit* from, const Unit* to) {
    const bool negative = from < to && *from == Unit('-');
    const Unit* digit = from + ((negative || (from < to && *from == Unit('+'))) ? 1 : 0);
    if (to - digit <= 0 || to - digit > 9) return std::nullopt;
    int value = 0;
    for (; digit < to; ++digit) {
        if (*digit < Unit('0') || *digit > Unit('9')) return std::nullopt;
        value = value * 10 + (*digit - Unit('0'));
    }
    return negative ? -double(value) : double(value);
}

// The separator in force: one character as it stands, "." for a longer
// setting, none at all for an empty one.
QChar EffectiveSeparator(const QString& setting) {
    if (setting.size() == 1) return setting[0];
    if (setting.isEmpty()) return QChar();
    return QChar(u'.');
}

// The power of ten of the first significant digit, saturated far beyond
// the range of a double; only its sign matters once a conversion is out of range.
long long DecimalMagnitude(const std::string& integerDigits, const std::string& fractionDigits,
                           const std::string& exponentDigits, bool negativeExponent) {
    long long exponent = 0;
    for (char digit : exponentDigits) exponent = std::min(exponent * 10 + (digit - '0'), 1'000'000'000LL);
    if (negativeExponent) exponent = -exponent;
    const size_t firstInteger = integerDigits.find_first_not_of('0');
    if (firstInteger != std::string::npos)
        return exponent + static_cast<long long>(integerDigits.size() - firstInteger) - 1;
    const size_t firstFraction = fractionDigits.find_first_not_of('0');
    return exponent - static_cast<long long>(firstFraction == std::string::npos ? 0 : firstFraction) - 1;
}

// No more points than this are reserved ahead: a day at a 1 s interval has
// 86,400 lines, and a large file of anything else must not make the series
// take memory it never fills.
constexpr qsizetype kMostReservedPoints = 100'000;

// A log line is 22 to 27 characters with its break, so below the cap this is
// at least the number of lines of a log.
qsizetype EstimatedLineCount(qsizetype characters) {
    return std::min(characters / 20 + 1, kMostReservedPoints);
}

// The points of a text's lines, one line at a time, in units of type Unit
// (char16_t for UTF-16, char for bytes that are their own characters). A
// day at a 1 s interval is 86,400 lines, 60 to a label: the points of a run
// of lines with one label go to the series together.
template <typename Unit>
class DayLinePoints {
public:
    DayLinePoints(const QString& decimalSeparator, DaySeriesSink& series)
        : decimalSeparator_(decimalSeparator), series_(series) {}

    // Adds the point of a line (without its break). A log's lines take the
    // short way: their label is the last line's, their value a plain integer.
    void Line(const Unit* line, qsizetype length) {
        // Characters 12-16 and 21-25, as many as the line has, trimmed.
        const auto [labelFrom, labelTo] = Trimmed(line, length, 12, 5);
        if (Q_UNLIKELY(!IsLabel(labelFrom, labelTo))) NewLabel(labelFrom, labelTo);
        const auto [valueFrom, valueTo] = Trimmed(line, length, 21, 5);
        if (const std::optional<double> plain = PlainInteger(valueFrom, valueTo)) {
            run_[runSize_++] = *plain;
            if (runSize_ == kLongestRun) Flush();
            return;
        }
        OtherValue(valueFrom, valueTo);
    }

    // Hands the points not yet added to the series.
    void Flush() {
        if (runSize_ == 0) return;
        series_.AddRun(run_, runSize_, label_, clTeeColor);
        runSize_ = 0;
    }

private:
    // So many points at the most wait for their run's end.
    static constexpr qsizetype kLongestRun = 1024;

    using Range = std::pair<const Unit*, const Unit*>;

    // The characters at 1-based positions [from, from + count) that the line
    // has, trimmed of control characters.
    static Range Trimmed(const Unit* line, qsizetype length, qsizetype from, qsizetype count) {
        return TrimControls(line + std::min(length, from - 1), line + std::min(length, from - 1 + count));
    }

    static QString MakeString(const Unit* from, const Unit* to) {
        if constexpr (sizeof(Unit) == 1)
            return QString::fromLatin1(from, to - from);
        else
            return QString(reinterpret_cast<const QChar*>(from), to - from);
    }

    Q_NEVER_INLINE void NewLabel(const Unit* from, const Unit* to) {
        Flush();
        labelSize_ = to - from;
        std::copy(from, to, labelUnits_);
        label_ = MakeString(from, to);
    }

    // A value that may not be a number: the points before it are in the
    // series whatever becomes of it.
    Q_NEVER_INLINE void OtherValue(const Unit* from, const Unit* to) {
        Flush();
        const double value = StrToFloat(MakeString(from, to), decimalSeparator_);
        series_.Add(value, label_, clTeeColor);
    }

    // Whether the label text is the label made last, compared in place.
    bool IsLabel(const Unit* from, const Unit* to) const {
        if (to - from != labelSize_) return false;
        // At most five units: a call to memcmp would cost more than they do.
        for (qsizetype i = 0; i < labelSize_; ++i)
            if (from[i] != labelUnits_[i]) return false;
        return true;
    }

    const QString& decimalSeparator_;
    DaySeriesSink& series_;
    QString label_;
    Unit labelUnits_[5] = {};
    qsizetype labelSize_ = 0;  // an empty label before the first line's
    double run_[kLongestRun];
    qsizetype runSize_ = 0;
};

// Adds a point for every line of [begin, end).
template <typename Unit>
void AddLinePoints(const Unit* begin, const Unit* end, const QString& decimalSeparator,
                   DaySeriesSink& series) {
    series.Reserve(EstimatedLineCount(end - begin));
    DayLinePoints<Unit> points(decimalSeparator, series);
    ForEachLine(begin, end, [&](const Unit* start, qsizetype length) { points.Line(start, length); });
    points.Flush();
}

// What a log's bytes are read in: big enough that a read costs little beside
// its parsing, small enough to stay in the cache.
constexpr qsizetype kPieceSize = 64 * 1024;

// The index just after the last line break of [0, size) that surely ends a
// line, 0 if there is none: a CR at the very end may be the first half of a
// CR LF whose LF is still to be read.
qsizetype EndOfWholeLines(const char* bytes, qsizetype size) {
    for (qsizetype i = size; i > 0; --i) {
        const char unit = bytes[i - 1];
        if (unit == '\n') return i;
        if (unit == '\r' && i < size) return i;
    }
    return 0;
}

// Adds the points of the log the reader reads. A log whose characters are
// its bytes one for one (ASCII after a UTF-8 mark or without a mark) is
// parsed from its bytes a piece at a time. At the first piece with other
// bytes, the rest from the unfinished line on is decoded and parsed as text:
// the system code page is UTF-8 or Latin-1, both decode byte by byte and
// read ASCII as it stands, so the text's lines are the ones the whole file
// decoded would have there. A UTF-16 log is decoded whole.
void AddLogPoints(TextFileReader& reader, const QString& decimalSeparator, DaySeriesSink& series) {
    QByteArray buffer(kPieceSize, Qt::Uninitialized);
    qsizetype kept = 0;                    // the unfinished line (or the mark) at the buffer's start
    std::optional<TextEncoding> encoding;  // known once the mark is read
    DayLinePoints<char> points(decimalSeparator, series);
    for (;;) {
        // A line longer than the buffer doubles it.
        if (kept == buffer.size()) buffer.resize(2 * buffer.size());
        const qsizetype count = reader.Read(buffer.data() + kept, buffer.size() - kept);
        const bool atEnd = count == 0;
        qsizetype filled = kept + count;
        const char* text = buffer.constData();
        qsizetype unchecked = kept;  // the bytes from here on are yet to be found ASCII
        if (!encoding) {
            // The mark decides: wait for its three bytes, or the end.
            if (filled < 3 && !atEnd) {
                kept = filled;
                continue;
            }
            encoding = EncodingOf(QByteArrayView(text, filled));
            if (*encoding != TextEncoding::Utf8 && *encoding != TextEncoding::SystemDefault) {
                AddDayPoints(DecodeText(reader.ReadRest(QByteArrayView(text, filled))).Text, decimalSeparator,
                             series);
                return;
            }
            const qsizetype mark = ByteOrderMark(*encoding).size();
            text += mark;
            filled -= mark;
            unchecked = 0;
            series.Reserve(EstimatedLineCount(std::max<qsizetype>(reader.SizeHint() - mark, 0)));
        }
        if (!IsAscii(QByteArrayView(text + unchecked, filled - unchecked))) {
            points.Flush();
            const QString rest = DecodeTextBody(reader.ReadRest(QByteArrayView(text, filled)), *encoding);
            DayLinePoints<char16_t> restPoints(decimalSeparator, series);
            const char16_t* const restText = QStringView(rest).utf16();
            ForEachLine(restText, restText + rest.size(),
                        [&](const char16_t* start, qsizetype length) { restPoints.Line(start, length); });
            restPoints.Flush();
            return;
        }
        // A NUL ends the text: nothing after it counts.
        const bool ended = atEnd || std::memchr(text, '\0', static_cast<size_t>(filled)) != nullptr;
        const qsizetype whole = ended ? filled : EndOfWholeLines(text, filled);
        ForEachLine(text, text + whole,
                    [&](const char* start, qsizetype length) { points.Line(start, length); });
        if (ended) break;
        kept = filled - whole;
        if (kept > 0) std::memmove(buffer.data(), text + whole, static_cast<size_t>(kept));
    }
    points.Flush();
}

}  // namespace

double StrToFloat(const QString& text, const QString& decimalSeparator) {
    // The log's own values are short integers: read them without the general
    // conversion, which a full day asks for 86,400 times.
    if (const std::optional<double> value = PlainInteger(text.utf16(), text.utf16() + text.size()))
        return *value;
    const QChar separator = EffectiveSeparator(decimalSeparator);
    const auto invalid = [&] { return EConvertError::InvalidFloat(text); };

    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

    std::string integerDigits, fractionDigits;
    while (i < n && IsDigit(text[i].unicode())) integerDigits += char(text[i++].unicode());
    bool hasSeparator = false;
    if (i < n && !separator.isNull() && text[i] == separator) {
        hasSeparator = true;
        ++i;
        while (i < n && IsDigit(text[i].unicode())) fractionDigits += char(text[i++].unicode());
    }
    if (integerDigits.empty() && fractionDigits.empty() && !hasSeparator) throw invalid();

    std::string exponentDigits;
    bool negativeExponent = false;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) negativeExponent = text[i++] == u'-';
        while (i < n && IsDigit(text[i].unicode())) exponentDigits += char(text[i++].unicode());
    }
    if (i != n) throw invalid();

    // A locale-independent form for the conversion; missing parts read as 0.
    std::string normalized = (integerDigits.empty() ? "0" : integerDigits) + "." +
                             (fractionDigits.empty() ? "0" : fractionDigits) + "e" +
                             (negativeExponent ? "-" : "") + (exponentDigits.empty() ? "0" : exponentDigits);
    double value = 0;
    const auto [end, error] =
        std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large for one is no value
        // that the chart could scale to, so it counts as no number.
        if (DecimalMagnitude(integerDigits, fractionDigits, exponentDigits, negativeExponent) > 0)
            throw invalid();
        value = 0;
    } else if (error != std::errc() || end != normalized.data() + normalized.size()) {
        throw invalid();
    }
    return negative ? -value : value;
}

void AddDayPoints(QStringView text, const QString& decimalSeparator, DaySeriesSink& series) {
    AddLinePoints(text.utf16(), text.utf16() + text.size(), decimalSeparator, series);
}

void LoadDayChart(const QString& executableFolder, const QDateTime& date, const QString& decimalSeparator,
                  QString& dirName, TimerSwitch& timer, DaySeriesSink& series) {
    const QString path = GetLogFileName(executableFolder, date, dirName);
    timer.SetEnabled(false);
    try {
        series.Clear();
        // A folder of that name is no log file either.
        const QFileInfo file(path);
        if (file.exists() && !file.isDir()) {
            TextFileReader reader(path);
            AddLogPoints(reader, decimalSeparator, series);
        }
    } catch (...) {
        timer.SetEnabled(true);
        throw;
    }
    timer.SetEnabled(true);
}

}  // namespace kestova
