// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/day_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestova {
namespace {

// Probes counts failures as well as answers, while the three times come from the answers alone and
// are absent when there are none.
TEST(DayFigures, CountsFailuresApartFromTheTimes) {
    struct Case {
        const char* what;
        std::vector<double> values;
        qsizetype probes, failed;
        std::optional<DayFigures::Times> times;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The mean divides by the answers, not the probes: 12, 30, -1 and 14 give 56 / 3 over four
    // probes. A NaN is not even a probe, so the last case counts two from three values.
    const Case cases[] = {
        {"no points", {}, 0, 0, std::nullopt},
        {"one answer", {7}, 1, 0, DayFigures::Times{7, 7, 7}},
        // A failure's -1 is no response time: it must not pull the lowest
        // or the mean down.
        {"answers and a failure", {12, 30, -1, 14}, 4, 1, DayFigures::Times{12, 56.0 / 3, 30}},
        {"failures only", {-1, -1}, 2, 2, std::nullopt},
        {"a zero is an answer", {0, 4}, 2, 0, DayFigures::Times{0, 2, 4}},
        {"lowest not first, highest not last", {5, 2, 9, 3}, 4, 0, DayFigures::Times{2, 4.75, 9}},
        {"NaN is left out", {nan, 10, -1}, 2, 1, DayFigures::Times{10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DayFigures figures = ComputeDayFigures(c.values.data(), qsizetype(c.values.size()));
        EXPECT_EQ(figures.Probes, c.probes);
        EXPECT_EQ(figures.Failed, c.failed);
        // This has to be an ASSERT: the lines below dereference both optionals, which is undefined
        // when either is empty.
        ASSERT_EQ(figures.ResponseTimes.has_value(), c.times.has_value());
        if (!c.times) continue;
        EXPECT_DOUBLE_EQ(figures.ResponseTimes->Lowest, c.times->Lowest);
        EXPECT_DOUBLE_EQ(figures.ResponseTimes->Mean, c.times->Mean);
        EXPECT_DOUBLE_EQ(figures.ResponseTimes->Highest, c.times->Highest);
    }
}

TEST(DayFigures, SentenceOfEachKindOfDay) {
    const QDate day(2013, 10, 10);
    // The default separator is the comma, so only cases about another separator need to pass one.
    const auto text = [&](std::vector<double> values, const char* decimal = ",") {
        return DayFiguresText(day, ComputeDayFigures(values.data(), qsizetype(values.size())),
                              QString::fromLatin1(decimal));
    };
    EXPECT_EQ(text({}), QStringLiteral("10 de octubre de 2013: sin sondeos."));
    // The mean is (12 + 30 + 14 + 18) / 4 = 18.5, and whole values are printed without decimals.
    // One failure takes the singular "fallido".
    EXPECT_EQ(text({12, 30, -1, 14, 18}),
              QStringLiteral("10 de octubre de 2013: 5 sondeos, 1 fallido; tiempo de respuesta "
                             "mínimo 12 ms, medio 18,5 ms, máximo 30 ms."));
    EXPECT_EQ(text({-1}), QStringLiteral("10 de octubre de 2013: 1 sondeo, 1 fallido; ninguna respuesta."));
    // The regional decimal separator, and a logged fraction kept to one place.
    EXPECT_EQ(text({0.4, 3}, "."),
              QStringLiteral("10 de octubre de 2013: 2 sondeos, 0 fallidos; tiempo de respuesta "
                             "mínimo 0.4 ms, medio 1.7 ms, máximo 3 ms."));
    // Figures built from nothing read like those of a day without points.
    EXPECT_EQ(DayFiguresText(QDate(1999, 1, 31), {}, QStringLiteral(",")),
              QStringLiteral("31 de enero de 1999: sin sondeos."));
}

}  // namespace
}  // namespace kestova
