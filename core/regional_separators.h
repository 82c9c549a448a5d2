#pragma once
// The separators of the user's regional settings: date, time and decimal.
// Each is one character, or empty when the setting is empty.

#include <QLocale>
#include <QString>
#include <optional>

namespace kestova {

struct RegionalSeparators {
    QString Date = QStringLiteral("/");
    QString Time = QStringLiteral(":");
    QString Decimal = QStringLiteral(".");

    friend bool operator==(const RegionalSeparators&, const RegionalSeparators&) = default;
};

// The one-character rule: a setting of exactly one character is used as it
// stands, an empty one gives nothing, a longer or unreadable one (nullopt)
// gives the fallback.
QString OneCharacterSetting(const std::optional<QString>& setting, const QString& fallback);

// The separators of a locale: the first non-letter character of the short
// date format and of the short time format, and the decimal point.
RegionalSeparators SeparatorsOf(const QLocale& locale);

}  // namespace kestova
