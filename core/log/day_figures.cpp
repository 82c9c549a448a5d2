// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/day_figures.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

// Reduces a day's response times to counts and extremes in one pass, then words them as a Spanish
// sentence. The two steps share only the DayFigures value: ComputeDayFigures leaves ResponseTimes
// empty when nothing answered, and DayFiguresText picks its ending from that and from Probes.
const char* const kMonths[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                               "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};

// The day in words, whatever the system's language: the rest of the
// sentence is Spanish, as the window is.
QString DayInWords(const QDate& day) {
    // An invalid date has month 0, which would index kMonths at -1.
    if (!day.isValid()) return QStringLiteral("Día desconocido");
    return QStringLiteral("%1 de %2 de %3")
        .arg(day.day())
        .arg(QString::fromLatin1(kMonths[day.month() - 1]))
        .arg(day.year());
}

// A time as the log holds it (whole milliseconds) without decimals, any
// other with one, which is as much as a listener can take in.
QString Milliseconds(double value, const QString& decimalSeparator) {
    // Tested before rounding, so 12 gives "12" but a mean of 12.04 gives "12.0".
    const bool whole = std::floor(value) == value && std::fabs(value) < 1e15;
    QString text = whole ? QString::number(value, 'f', 0) : QString::number(value, 'f', 1);
    // QString::number writes a point whatever the locale.
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text + QStringLiteral(" ms");
}

// Zero takes the plural: "0 fallidos".
QString Count(qsizetype count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? one : many));
}

}  // namespace

DayFigures ComputeDayFigures(const double* values, qsizetype count) {
    DayFigures figures;
    double lowest = 0, highest = 0, sum = 0;
    qsizetype answered = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double value = values[i];
        // NaN < 0 is false, so without this skip a NaN would count as an answer and spoil the sum.
        if (std::isnan(value)) continue;
        ++figures.Probes;
        if (value < 0) {
            ++figures.Failed;
            continue;
        }
        // The first answer seeds both extremes; otherwise the initial 0 would stay the lowest.
        lowest = answered == 0 ? value : std::min(lowest, value);
        highest = answered == 0 ? value : std::max(highest, value);
        sum += value;
        ++answered;
    }
    // Divides by the answers, not the probes: 12, -1, 30 gives a mean of 21.
    if (answered > 0) figures.ResponseTimes = DayFigures::Times{lowest, sum / double(answered), highest};
    return figures;
}

QString DayFiguresText(const QDate& day, const DayFigures& figures, const QString& decimalSeparator) {
    const QString when = DayInWords(day);
    if (figures.Probes == 0) return when + QStringLiteral(": sin sondeos.");
    QString text = when + QStringLiteral(": ") + Count(figures.Probes, "sondeo", "sondeos") +
                   QStringLiteral(", ") + Count(figures.Failed, "fallido", "fallidos") + QStringLiteral("; ");
    // Reached when every probe failed: "2 sondeos, 2 fallidos; ninguna respuesta."
    if (!figures.ResponseTimes) return text + QStringLiteral("ninguna respuesta.");
    const DayFigures::Times& times = *figures.ResponseTimes;
    return text + QStringLiteral("tiempo de respuesta mínimo %1, medio %2, máximo %3.")
                      .arg(Milliseconds(times.Lowest, decimalSeparator),
                           Milliseconds(times.Mean, decimalSeparator),
                           Milliseconds(times.Highest, decimalSeparator));
}

}  // namespace kestova
