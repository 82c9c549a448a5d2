// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/regional_separators.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

using namespace Qt::StringLiterals;

TEST(RegionalSeparators, OneCharacterRule) {
    struct Case {
        std::optional<QString> setting;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("."), QStringLiteral(".")},
        {QStringLiteral("-"), QStringLiteral("-")},
        {QString(), QString()},                       // empty: nothing
        {QStringLiteral(". "), QStringLiteral("/")},  // longer: the fallback
        {std::nullopt, QStringLiteral("/")},          // unreadable: the fallback
        {u"\U0001F600"_s, u"\U0001F600"_s},           // one character, two code units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or(QStringLiteral("<unreadable>")).toStdString());
        EXPECT_EQ(OneCharacterSetting(c.setting, QStringLiteral("/")), c.expected);
    }
}

TEST(RegionalSeparators, FromLocales) {
    struct Case {
        QLocale locale;
        RegionalSeparators expected;
    };
    const Case cases[] = {
        // The C locale's "d MMM yyyy" has only blanks between its fields:
        // the default date separator stands.
        {QLocale::c(), {"/", ":", "."}},
        {QLocale(QLocale::Spanish, QLocale::Spain), {"/", ":", ","}},
        {QLocale(QLocale::German, QLocale::Germany), {".", ":", ","}},
        {QLocale(QLocale::Finnish, QLocale::Finland), {".", ".", ","}},
        {QLocale(QLocale::English, QLocale::UnitedStates), {"/", ":", "."}},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), {"-", ":", ","}},
        // Blanks and invisible marks separate nothing: ko_KR's "AP h:mm"
        // gives ":", ar_EG's "d\u200F/M\u200F/yyyy" gives "/", and fr_CA's
        // "HH 'h' mm", with nothing else left, the default.
        {QLocale(QLocale::Korean, QLocale::SouthKorea), {".", ":", "."}},
        {QLocale(QLocale::Arabic, QLocale::Egypt), {"/", ":", u"\u066B"_s}},
        {QLocale(QLocale::French, QLocale::Canada), {"-", ":", ","}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " +
                     c.locale.dateFormat(QLocale::ShortFormat).toStdString() + " " +
                     c.locale.timeFormat(QLocale::ShortFormat).toStdString());
        const RegionalSeparators separators = SeparatorsOf(c.locale);
        EXPECT_EQ(separators.Date, c.expected.Date);
        EXPECT_EQ(separators.Time, c.expected.Time);
        EXPECT_EQ(separators.Decimal, c.expected.Decimal);
    }
}

}  // namespace
}  // namespace kestova
