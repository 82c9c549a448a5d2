// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reading a day's log back into the chart series: one point per line, in
// file order, labelled with characters 12-16 and valued with 21-25.

#include "core/log/day_series.h"
#include "core/log/timer_switch.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace kestova {

// Disables the timer, empties the series, adds the day's points and enables
// the timer again in every outcome. A missing or empty file gives no points.
// Throws EFOpenError, or EConvertError for the first line whose value text is
// no decimal number (the points before it stay).
// With a held folder (`folder`, which executableFolder names), the day's log
// is opened relative to it; with -1 by its path.
void LoadDayChart(const QString& executableFolder, const QDateTime& date, const QString& decimalSeparator,
                  QString& dirName, TimerSwitch& timer, DaySeriesSink& series, int folder = -1);

// Adds the points of a day's text as LoadDayChart does once the file is read
// and decoded, without touching the timer or emptying the series first.
// Throws EConvertError as LoadDayChart does.
void AddDayPoints(QStringView text, const QString& decimalSeparator, DaySeriesSink& series);

// The decimal-number rule of the value texts: an optional sign, digits with
// an optional decimal separator, an optional exponent, nothing else.
// Throws EConvertError.
double StrToFloat(const QString& text, const QString& decimalSeparator);

}  // namespace kestova
