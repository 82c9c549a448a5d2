// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/day_series_loader.h"

#include "core/errors.h"
#include "core/io/folder_place.h"
#include "core/io/posix_io.h"
#include "core/log/day_log.h"
#include "core/log/timer_switch.h"
#include "core/text/ascii_scan.h"
#include "core/text/control_trim.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"
#include "core/text/text_piece_reader.h"

#include <sys/stat.h>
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

}  // namespace

// Outside the anonymous namespace, so that the compiler judges the rare
// paths of a line by their size and leaves them out of the common one.
namespace day_lines {

// The points of a text's lines, one line at a time. A day at a 1 s interval
// is 86,400 lines, 60 to a label: the points of a run of lines with one
// label go to the series together.
class DayLinePoints {
public:
    // Nothing after this character of a line is looked at.
    static constexpr qsizetype kLastCharacterRead = 25;

    DayLinePoints(const QString& decimalSeparator, DaySeriesSink& series)
        : decimalSeparator_(decimalSeparator), series_(series) {}

    // Adds the point of a line (without its break), given in UTF-16 units or
    // in bytes that are each their own character. A log's lines take the
    // short way: their label is the last line's, their value a plain integer.
    template <typename Unit>
    void Line(const Unit* line, qsizetype length) {
        // Characters 12-16 and 21-25, as many as the line has, trimmed.
        const auto [labelFrom, labelTo] = Trimmed(line, length, 12, 5);
        if (!IsLabel(labelFrom, labelTo)) NewLabel(labelFrom, labelTo);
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

    // The characters at 1-based positions [from, from + count) that the line
    // has, trimmed of control characters.
    template <typename Unit>
    static std::pair<const Unit*, const Unit*> Trimmed(const Unit* line, qsizetype length, qsizetype from,
                                                       qsizetype count) {
        return TrimControls(line + std::min(length, from - 1), line + std::min(length, from - 1 + count));
    }

    static char16_t Utf16Unit(char16_t unit) { return unit; }
    static char16_t Utf16Unit(char byte) { return char16_t(static_cast<unsigned char>(byte)); }

    static QString MakeString(const char16_t* from, const char16_t* to) {
        return QString(reinterpret_cast<const QChar*>(from), to - from);
    }
    static QString MakeString(const char* from, const char* to) {
        return QLatin1StringView(from, to - from).toString();
    }

    // The two ways off the common path, kept out of line.
    template <typename Unit>
    void NewLabel(const Unit* from, const Unit* to);
    template <typename Unit>
    void OtherValue(const Unit* from, const Unit* to);

    // Whether the label text is the label made last, compared in place.
    template <typename Unit>
    bool IsLabel(const Unit* from, const Unit* to) const {
        if (to - from != labelSize_) return false;
        // At most five units: a call to memcmp would cost more than they do.
        for (qsizetype i = 0; i < labelSize_; ++i)
            if (Utf16Unit(from[i]) != labelUnits_[i]) return false;
        return true;
    }

    const QString& decimalSeparator_;
    DaySeriesSink& series_;
    QString label_;
    char16_t labelUnits_[5] = {};
    qsizetype labelSize_ = 0;  // an empty label before the first line's
    double run_[kLongestRun];
    qsizetype runSize_ = 0;
};

template <typename Unit>
void DayLinePoints::NewLabel(const Unit* from, const Unit* to) {
    Flush();
    labelSize_ = to - from;
    for (qsizetype i = 0; i < labelSize_; ++i) labelUnits_[i] = Utf16Unit(from[i]);
    label_ = MakeString(from, to);
}

// A value that may not be a number: the points before it are in the series
// whatever becomes of it.
template <typename Unit>
void DayLinePoints::OtherValue(const Unit* from, const Unit* to) {
    Flush();
    const double value = StrToFloat(MakeString(from, to), decimalSeparator_);
    series_.Add(value, label_, clTeeColor);
}

}  // namespace day_lines

namespace {

using day_lines::DayLinePoints;

// Adds the points of the log the reader reads, a piece at a time: each piece
// is decoded (the characters of a sequence cut by its end wait for the next
// one) and its lines parsed as they are completed. Reading stops at the
// first line that ends the load, by its error or a NUL, so memory stays
// within one piece and the points, whatever the file holds after it.
void AddLogPoints(TextFileReader& file, const QString& decimalSeparator, DaySeriesSink& series) {
    TextPieceReader pieces(file);
    QString text;
    PieceLines lines(DayLinePoints::kLastCharacterRead);
    DayLinePoints points(decimalSeparator, series);
    const auto onLine = [&](const auto* start, qsizetype length) { points.Line(start, length); };
    while (pieces.Next()) {
        const TextEncoding encoding = pieces.Encoding();
        const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
        if (pieces.First()) {
            const qsizetype units =
                std::max<qsizetype>(file.SizeHint() - pieces.MarkSize(), 0) / (utf16 ? 2 : 1);
            series.Reserve(EstimatedLineCount(units));
        }
        QByteArrayView piece = pieces.Bytes();
        // A piece of ASCII bytes, as a log of the program's own is, is parsed
        // from its bytes: in an 8-bit or UTF-8 log each is its character, and
        // decoding it into UTF-16 first would only copy it.
        if (!utf16 && IsAscii(piece)) {
            if (!lines.Add(piece.data(), piece.data() + piece.size(), onLine)) break;
            if (pieces.Last()) lines.Finish(onLine);
            continue;
        }
        // UTF-16 text is made of whole two-byte units: an odd last byte,
        // which a torn write leaves, is no character of the log.
        if (pieces.Last() && utf16 && piece.size() % 2 != 0) piece.chop(1);
        text.resize(0);
        const qsizetype used = DecodeTextPiece(piece, encoding, pieces.Last(), text);
        if (!lines.Add(text, onLine)) break;
        if (pieces.Last()) lines.Finish(onLine);
        pieces.Carry(used);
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
    series.Reserve(EstimatedLineCount(text.size()));
    DayLinePoints points(decimalSeparator, series);
    ForEachLine(text.utf16(), text.utf16() + text.size(),
                [&](const char16_t* start, qsizetype length) { points.Line(start, length); });
    points.Flush();
}

void LoadDayChart(const QString& executableFolder, const QDateTime& date, const QString& decimalSeparator,
                  QString& dirName, TimerSwitch& timer, DaySeriesSink& series, int folder) {
    const QString path = GetLogFileName(executableFolder, date, dirName);
    timer.SetEnabled(false);
    try {
        series.Clear();
        const FolderPlace place = folder < 0 ? FolderPlace{} : FolderPlace{folder, executableFolder};
        const QByteArray name =
            folder < 0 ? NativePath(FullPath(path)) : "LOG/" + NativePath(DayStamp(date.date())) + ".log";
        // A folder of that name is no log file either.
        struct stat status {};
        if (::fstatat(place.Descriptor, name.constData(), &status, 0) == 0 && !S_ISDIR(status.st_mode)) {
            TextFileReader reader(place, name);
            AddLogPoints(reader, decimalSeparator, series);
        }
    } catch (...) {
        timer.SetEnabled(true);
        throw;
    }
    timer.SetEnabled(true);
}

}  // namespace kestova
