// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The chart export as a whole process: loads one day's log into the chart's
// series, draws it at 710 x 236 and writes the JPEG picture, as the program
// does when it saves the chart (the same series, picture and encoder). The
// benchmark script times it beside gnuplot drawing the same log. It needs no
// window, so it starts only Qt's painting, not its widgets.
//   kestova_day_picture [--steps N] <folder>/LOG/<yyyymmdd>.log <picture.jpg>
// With --steps it also repeats the work N times inside the process and prints
// the median of each step (load, draw, encode) in microseconds, which shows
// where the whole-process time goes.

#include "core/errors.h"
#include "core/log/day_series_loader.h"
#include "core/log/timer_switch.h"
#include "platform/chart/chart.h"
#include "platform/chart/chart_layout.h"
#include "platform/chart/chart_renderer.h"
#include "platform/jpeg/jpeg_image.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The tool has no probe timer to stop and start.
struct NoTimer : kestova::TimerSwitch {
    void SetEnabled(bool) override {}
};

const QSize kPictureSize(710, 236);

QImage Picture(const TLineSeries& series) {
    return kestova::chart::RenderChartPicture(kPictureSize, series.Points(), {},
                                              kestova::chart::DefaultChartTexts());
}

double MedianMicros(std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
}

// Load, draw and encode, each timed; the picture is written once at the end.
void PrintStepTimes(const QString& base, const QDate& day, int repetitions) {
    using Clock = std::chrono::steady_clock;
    const auto micros = [](Clock::time_point from) {
        return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
    };
    std::vector<double> load, draw, encode;
    for (int run = 0; run < repetitions; ++run) {
        TLineSeries series;
        NoTimer timer;
        QString dirName;
        auto start = Clock::now();
        kestova::LoadDayChart(base, QDateTime(day, QTime(12, 0)), QStringLiteral("."), dirName, timer,
                              series);
        load.push_back(micros(start));
        start = Clock::now();
        const QImage image = Picture(series);
        draw.push_back(micros(start));
        start = Clock::now();
        TJPEGImage picture;
        picture.CompressionQuality = 95;
        picture.Assign(image);
        (void)picture.Encode();
        encode.push_back(micros(start));
    }
    std::fprintf(stderr, "load_us=%.0f draw_us=%.0f encode_us=%.0f\n", MedianMicros(load), MedianMicros(draw),
                 MedianMicros(encode));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int steps = 0;
    if (argc == 5 && std::strcmp(argv[1], "--steps") == 0) {
        steps = std::max(1, std::atoi(argv[2]));
        argv += 2;
        argc -= 2;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s [--steps N] <folder>/LOG/<yyyymmdd>.log <picture.jpg>\n", argv[0]);
        return 2;
    }
    const QFileInfo log(QString::fromLocal8Bit(argv[1]));
    const QDate day = QDate::fromString(log.completeBaseName(), QStringLiteral("yyyyMMdd"));
    if (!day.isValid() || log.dir().dirName() != QStringLiteral("LOG")) {
        std::fprintf(stderr, "%s: the log must be named <folder>/LOG/<yyyymmdd>.log\n", argv[0]);
        return 2;
    }
    QDir base = log.absoluteDir();
    base.cdUp();

    try {
        if (steps > 0) PrintStepTimes(base.absolutePath(), day, steps);
        TLineSeries series;
        NoTimer timer;
        QString dirName;
        kestova::LoadDayChart(base.absolutePath(), QDateTime(day, QTime(12, 0)), QStringLiteral("."), dirName,
                              timer, series);
        TJPEGImage picture;
        picture.CompressionQuality = 95;
        picture.Assign(Picture(series));
        picture.SaveToFile(QString::fromLocal8Bit(argv[2]));
    } catch (const kestova::Exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
