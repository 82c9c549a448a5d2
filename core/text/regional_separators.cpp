// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/regional_separators.h"

namespace kestova {

namespace {

// One user-perceived character: one UTF-16 unit, or a surrogate pair.
bool IsOneCharacter(const QString& text) {
    if (text.size() == 1) return true;
    return text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate();
}

// Characters of a format that separate nothing: a field letter (such as
// "dd" or "HH"), the quote that encloses literal text, a blank (ko_KR's
// "AP h:mm" sets the day-period marker apart with one) and an invisible
// format character (ar_EG's date holds right-to-left marks, U+200F, beside
// each "/").
bool SeparatesNothing(char32_t c) {
    return QChar::isLetter(c) || c == U'\'' || QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format;
}

// The first character of a date or time format that separates its fields.
// A format with no such character gives no reading.
std::optional<QString> FirstSeparatorOf(const QString& format) {
    for (qsizetype i = 0; i < format.size(); ++i) {
        const bool pair =
            format[i].isHighSurrogate() && i + 1 < format.size() && format[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(format[i], format[i + 1]) : format[i].unicode();
        if (!SeparatesNothing(c)) return format.mid(i, pair ? 2 : 1);
        if (pair) ++i;
    }
    return std::nullopt;
}

}  // namespace

QString OneCharacterSetting(const std::optional<QString>& setting, const QString& fallback) {
    if (!setting) return fallback;
    if (setting->isEmpty()) return QString();
    return IsOneCharacter(*setting) ? *setting : fallback;
}

RegionalSeparators SeparatorsOf(const QLocale& locale) {
    const RegionalSeparators defaults;
    RegionalSeparators separators;
    separators.Date =
        OneCharacterSetting(FirstSeparatorOf(locale.dateFormat(QLocale::ShortFormat)), defaults.Date);
    separators.Time =
        OneCharacterSetting(FirstSeparatorOf(locale.timeFormat(QLocale::ShortFormat)), defaults.Time);
    separators.Decimal = OneCharacterSetting(locale.decimalPoint(), defaults.Decimal);
    return separators;
}

}  // namespace kestova
