// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The figures of one charted day, as a screen reader tells them: how many
// probes the day holds, how many failed (a value below 0, the -1 a failed
// probe logs), and the lowest, mean and highest response time of the
// others. DayFiguresText puts them into one Spanish sentence, the chart's
// accessible description.

#include <QDate>
#include <QString>
#include <optional>

namespace kestova {

struct DayFigures {
    qsizetype Probes = 0;
    qsizetype Failed = 0;
    // Over the probes that answered; none when no probe did.
    struct Times {
        double Lowest;
        double Mean;
        double Highest;
    };
    std::optional<Times> ResponseTimes;
};

// The figures of count values; NaN, which no log line can give, counts as
// neither an answer nor a failure.
DayFigures ComputeDayFigures(const double* values, qsizetype count);

// "10 de octubre de 2013: 5 sondeos, 1 fallido; tiempo de respuesta mínimo
// 12 ms, medio 18,5 ms, máximo 30 ms.", with the given decimal separator;
// "...: sin sondeos." for a day without points.
QString DayFiguresText(const QDate& day, const DayFigures& figures, const QString& decimalSeparator);

}  // namespace kestova
