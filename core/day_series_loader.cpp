#include "core/day_series_loader.h"

#include "core/control_trim.h"
#include "core/day_log.h"
#include "core/errors.h"
#include "core/text_file.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace kestova {

namespace {

// Characters at 1-based positions [from, from + count), as many as the line has.
QStringView Characters(QStringView line, qsizetype from, qsizetype count) {
    if (line.size() < from) return QStringView();
    return line.mid(from - 1, std::min(count, line.size() - from + 1));
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A value the log itself writes: an optional sign and up to nine digits.
std::optional<double> PlainInteger(QStringView text) {
    qsizetype i = (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
    const qsizetype digits = text.size() - i;
    if (digits <= 0 || digits > 9) return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return text[0] == u'-' ? -double(value) : double(value);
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

}  // namespace

double StrToFloat(const QString& text, const QString& decimalSeparator) {
    // The log's own values are short integers: read them without the general
    // conversion, which a full day asks for 86,400 times.
    if (const std::optional<double> value = PlainInteger(text)) return *value;
    const QChar separator = EffectiveSeparator(decimalSeparator);
    const auto invalid = [&] { return EConvertError::InvalidFloat(text); };

    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

    std::string integerDigits, fractionDigits;
    while (i < n && IsDigit(text[i])) integerDigits += char(text[i++].unicode());
    bool hasSeparator = false;
    if (i < n && !separator.isNull() && text[i] == separator) {
        hasSeparator = true;
        ++i;
        while (i < n && IsDigit(text[i])) fractionDigits += char(text[i++].unicode());
    }
    if (integerDigits.empty() && fractionDigits.empty() && !hasSeparator) throw invalid();

    std::string exponentDigits;
    bool negativeExponent = false;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) negativeExponent = text[i++] == u'-';
        while (i < n && IsDigit(text[i])) exponentDigits += char(text[i++].unicode());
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

void LoadDayChart(const QString& executableFolder, const QDateTime& date, const QString& decimalSeparator,
                  QString& dirName, TimerSwitch& timer, DaySeriesSink& series) {
    const QString path = GetLogFileName(executableFolder, date, dirName);
    timer.SetEnabled(false);
    try {
        series.Clear();
        // A folder of that name is no log file either.
        const QFileInfo file(path);
        if (file.exists() && !file.isDir()) {
            const QString text = DecodeText(ReadWholeFile(path)).Text;
            // A label repeats for every point of its minute: shared, it is
            // allocated once.
            QString label;
            for (QStringView line : SplitLineViews(text)) {
                const QStringView valueText = TrimControls(Characters(line, 21, 5));
                const std::optional<double> plain = PlainInteger(valueText);
                const double value = plain ? *plain : StrToFloat(valueText.toString(), decimalSeparator);
                const QStringView labelText = TrimControls(Characters(line, 12, 5));
                if (labelText != label) label = labelText.toString();
                series.Add(value, label, clTeeColor);
            }
        }
    } catch (...) {
        timer.SetEnabled(true);
        throw;
    }
    timer.SetEnabled(true);
}

}  // namespace kestova
