#include "core/day_series_loader.h"

#include "core/ascii_scan.h"
#include "core/control_trim.h"
#include "core/day_log.h"
#include "core/errors.h"
#include "core/line_split.h"
#include "core/text_file.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

namespace kestova {

namespace {

// Characters at 1-based positions [from, from + count), as many as the line has.
template <typename View>
View Characters(View line, qsizetype from, qsizetype count) {
    if (line.size() < from) return View();
    return line.sliced(from - 1, std::min(count, line.size() - from + 1));
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A value the log itself writes: an optional sign and up to nine digits.
template <typename View>
std::optional<double> PlainInteger(View text) {
    qsizetype i = (!text.isEmpty() && (text[0].unicode() == u'-' || text[0].unicode() == u'+')) ? 1 : 0;
    const qsizetype digits = text.size() - i;
    if (digits <= 0 || digits > 9) return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return text[0].unicode() == u'-' ? -double(value) : double(value);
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

// The body of a file whose characters are its bytes one for one: ASCII after
// a UTF-8 mark or without a mark, for the system code page is UTF-8 or
// Latin-1 and both read ASCII so.
std::optional<QByteArrayView> AsciiBody(const QByteArray& bytes) {
    const TextEncoding encoding = EncodingOf(bytes);
    if (encoding != TextEncoding::Utf8 && encoding != TextEncoding::SystemDefault) return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).sliced(ByteOrderMark(encoding).size());
    if (!IsAscii(body)) return std::nullopt;
    return body;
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

// Whether a line's label text is the label made last. Five characters
// compared in place: most lines share the label of the line before.
template <typename View>
bool IsSameText(View text, const QString& label) {
    if (text.size() != label.size()) return false;
    const QChar* const characters = label.constData();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() != characters[i].unicode()) return false;
    return true;
}

// Adds a point for every line of [begin, end), read through views of type View
// (QStringView over UTF-16, QLatin1StringView over ASCII bytes).
template <typename View, typename Unit>
void AddLinePoints(const Unit* begin, const Unit* end, const QString& decimalSeparator,
                   DaySeriesSink& series) {
    series.Reserve(EstimatedLineCount(end - begin));
    // A label repeats for every point of its minute: shared, it is allocated once.
    QString label;
    ForEachLine(begin, end, [&](const Unit* start, qsizetype length) {
        const View line(start, length);
        const View valueText = TrimControls(Characters(line, 21, 5));
        const std::optional<double> plain = PlainInteger(valueText);
        const double value = plain ? *plain : StrToFloat(valueText.toString(), decimalSeparator);
        const View labelText = TrimControls(Characters(line, 12, 5));
        if (!IsSameText(labelText, label)) label = labelText.toString();
        series.Add(value, label, clTeeColor);
    });
}

}  // namespace

double StrToFloat(const QString& text, const QString& decimalSeparator) {
    // The log's own values are short integers: read them without the general
    // conversion, which a full day asks for 86,400 times.
    if (const std::optional<double> value = PlainInteger(QStringView(text))) return *value;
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
    AddLinePoints<QStringView>(text.utf16(), text.utf16() + text.size(), decimalSeparator, series);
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
            QByteArray bytes = ReadWholeFile(path);
            // A log as the program writes it is read from its bytes, without
            // a decoded copy twice their size.
            if (const std::optional<QByteArrayView> body = AsciiBody(bytes)) {
                AddLinePoints<QLatin1StringView>(body->data(), body->data() + body->size(), decimalSeparator,
                                                 series);
            } else {
                // The bytes are done with once decoded.
                AddDayPoints(DecodeText(std::exchange(bytes, QByteArray())).Text, decimalSeparator, series);
            }
        }
    } catch (...) {
        timer.SetEnabled(true);
        throw;
    }
    timer.SetEnabled(true);
}

}  // namespace kestova
