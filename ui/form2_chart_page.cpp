// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The day chart page: loading a day's log into the chart and exporting the
// chart as a JPEG picture into the log folder.

#include "core/log/day_figures.h"
#include "core/log/day_log.h"
#include "core/log/day_series_loader.h"
#include "platform/chart/chart.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/widgets/month_calendar.h"
#include "platform/widgets/timer.h"
#include "ui/form2.h"

#include <sys/stat.h>
#include <QDir>

void TForm2::MonthCalendar1Click(QObject* /*Sender*/) {
    LoadDayChart(QDateTime(MonthCalendar1->Date(), QTime()));
}

void TForm2::btnUpdateGraphClick(QObject* /*Sender*/) {
    LoadDayChart(environment_.Clock->Now());
}

void TForm2::LoadDayChart(const QDateTime& date) {
    // The chart stands for this day from now on, also when the load fails
    // part-way and the chart keeps what was read before the failure.
    chartDay_ = date.date();
    // The chart's description tells the day's figures in words, after every
    // load, one that fails part-way included: it describes what the chart
    // then shows.
    struct Describe {
        TForm2& form;
        ~Describe() { form.DescribeChart(); }
    } describe{*this};
    kestova::LoadDayChart(ExecutableFolder(), date, separators_.Decimal, dirName, *Timer1, *Series1, folder_);
}

void TForm2::DescribeChart() {
    const auto& points = Series1->Points();
    const kestova::DayFigures figures = kestova::ComputeDayFigures(points.Values(), points.Size());
    Chart1->SetDescription(kestova::DayFiguresText(chartDay_, figures, separators_.Decimal));
}

void TForm2::ActionGrabarGraficoExecute(QObject* /*Sender*/) {
    const QImage bitmap = Chart1->TeeCreateBitmap();
    TJPEGImage jpeg;
    jpeg.CompressionQuality = 95;
    jpeg.Assign(bitmap);
    // Before the first probe has logged anything there is no log folder yet;
    // made here as the append makes it, the exit's export can succeed in the
    // program's first minute. A folder that cannot be made shows up as the
    // failure to create the picture.
    // Named after the day the chart shows, so that exporting a past day
    // never replaces the picture of today.
    const QString name = kestova::DayStamp(chartDay_) + QStringLiteral(".jpg");
    if (folder_ < 0) {
        QDir().mkpath(dirName);
        jpeg.SaveToFile(dirName + QLatin1Char('/') + name);
        return;
    }
    // In the held folder, wherever it now is; one that was deleted gets no
    // log folder (nor anything else) under its old name.
    ::mkdirat(folder_, "LOG", 0777);
    jpeg.SaveToFile(Files(), "LOG/" + name.toLatin1());
}
