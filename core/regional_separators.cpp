#include "core/regional_separators.h"

namespace kestova {

namespace {

// One user-perceived character: one UTF-16 unit, or a surrogate pair.
bool IsOneCharacter(const QString& text) {
    if (text.size() == 1) return true;
    return text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate();
}

// The first character of a date or time format that is neither a letter (a
// field such as "dd" or "HH") nor the quote that encloses literal text.
// A format with no such character gives no reading.
std::optional<QString> FirstSeparatorOf(const QString& format) {
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c.isLetter() || c == u'\'') continue;
        if (c.isHighSurrogate() && i + 1 < format.size()) return format.mid(i, 2);
        return QString(c);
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
    RegionalSeparators defaults;
    // The C (POSIX) locale is no regional setting of the user's: its short date
    // format "d MMM yyyy" would put a blank between the date's fields. It reads
    // as unset, so the defaults stand.
    if (locale.language() == QLocale::C) return defaults;
    RegionalSeparators separators;
    separators.Date =
        OneCharacterSetting(FirstSeparatorOf(locale.dateFormat(QLocale::ShortFormat)), defaults.Date);
    separators.Time =
        OneCharacterSetting(FirstSeparatorOf(locale.timeFormat(QLocale::ShortFormat)), defaults.Time);
    separators.Decimal = OneCharacterSetting(locale.decimalPoint(), defaults.Decimal);
    return separators;
}

}  // namespace kestova
