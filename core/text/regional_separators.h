// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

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

// The separators of a locale: the first character of the short date format
// and of the short time format that is no field letter, quote, blank or
// invisible format character, and the decimal point. A format without one
// (the C locale's "d MMM yyyy", fr_CA's "HH 'h' mm") gives the default.
RegionalSeparators SeparatorsOf(const QLocale& locale);

}  // namespace kestova
