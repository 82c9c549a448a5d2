// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Loading a day's log, drawing the chart at the design size and encoding the
// picture: each step alone and all together, for a day at a 1 s interval
// (86,400 lines) and at the default 60 s interval (1,440 lines).

#include "core/log/day_series_loader.h"
#include "core/log/timer_switch.h"
#include "platform/chart/chart.h"
#include "platform/chart/chart_layout.h"
#include "platform/chart/chart_renderer.h"
#include "platform/chart/reduced_curve.h"
#include "platform/jpeg/jpeg_image.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

const QDateTime kDay(QDate(2013, 10, 14), QTime(12, 0));

struct NoTimer : kestova::TimerSwitch {
    void SetEnabled(bool) override {}
};

// A log folder holding one day of the given number of lines, evenly spread,
// of replies spread over `spread` milliseconds from 15 (or from 5 when
// wider): 11 is a steady line, 41 a reply anywhere between 5 and 45 ms
// every second, as in the whole-process comparison, where the curve runs
// up and down the plot's height in every column.
class DayFixture {
public:
    DayFixture(int lines, int spread) {
        QDir().mkpath(folder_.path() + "/LOG");
        QFile file(folder_.path() + "/LOG/20131014.log");
        file.open(QIODevice::WriteOnly);
        QByteArray text;
        uint32_t state = 7;
        for (int i = 0; i < lines; ++i) {
            const int second = static_cast<int>(static_cast<int64_t>(i) * 86400 / lines);
            state = state * 1664525u + 1013904223u;
            const int lowest = spread > 11 ? 5 : 15;
            const int value = (state >> 8) % 997 == 0 ? -1 : lowest + static_cast<int>(state >> 24) % spread;
            text += QString::asprintf("2013/10/14 %02d:%02d:%02d %d\r\n", second / 3600, second / 60 % 60,
                                      second % 60, value)
                        .toLatin1();
        }
        file.write(text);
    }
    void Load(TChart& chart) {
        QString dirName;
        kestova::LoadDayChart(folder_.path(), kDay, ".", dirName, timer_, chart.Series());
    }

private:
    QTemporaryDir folder_;
    NoTimer timer_;
};

// A day's log loaded once into a chart of the picture's size, and laid out.
struct LoadedChart {
    explicit LoadedChart(const benchmark::State& state)
        : Day(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) {
        Chart.resize(710, 236);
        Day.Load(Chart);
        Layout = kestova::chart::LayoutChart(Chart.size(), Points(), {}, Fonts);
    }
    const kestova::chart::ChartPoints& Points() const { return Chart.Series().Points(); }
    DayFixture Day;
    TChart Chart;
    kestova::chart::ChartFonts Fonts = kestova::chart::DefaultChartFonts();
    kestova::chart::ChartLayout Layout;
};

void Encode(const QImage& bitmap) {
    TJPEGImage jpeg;
    jpeg.CompressionQuality = 95;
    jpeg.Assign(bitmap);
    benchmark::DoNotOptimize(jpeg.Encode());
}

void BM_Load(benchmark::State& state) {
    DayFixture day(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TChart chart;
    for (auto _ : state) day.Load(chart);
}

void BM_Render(benchmark::State& state) {
    LoadedChart loaded(state);
    TChart& chart = loaded.Chart;
    for (auto _ : state) benchmark::DoNotOptimize(chart.TeeCreateBitmap());
}

// The parts of drawing that grow with the number of points: which bottom
// labels fit, and the curve's course.
void BM_BottomLabels(benchmark::State& state) {
    const LoadedChart loaded(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kestova::chart::WrittenBottomLabels(loaded.Layout, loaded.Points(), loaded.Fonts.Labels));
}

void BM_CurveCourse(benchmark::State& state) {
    const LoadedChart loaded(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kestova::chart::ReduceCurve(kestova::chart::CurveDevicePoints(loaded.Layout, loaded.Points()),
                                        kestova::chart::kSlicesPerPixel));
}

void BM_Encode(benchmark::State& state) {
    LoadedChart loaded(state);
    TChart& chart = loaded.Chart;
    const QImage bitmap = chart.TeeCreateBitmap();
    for (auto _ : state) Encode(bitmap);
}

void BM_LoadRenderEncode(benchmark::State& state) {
    DayFixture day(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TChart chart;
    chart.resize(710, 236);
    for (auto _ : state) {
        day.Load(chart);
        Encode(chart.TeeCreateBitmap());
    }
}

#define KESTOVA_DAYS(bench)             \
    BENCHMARK(bench)                    \
        ->Args({86400, 11})             \
        ->Args({86400, 41})             \
        ->Args({1440, 11})              \
        ->Unit(benchmark::kMillisecond) \
        ->Repetitions(5)                \
        ->DisplayAggregatesOnly(true)

KESTOVA_DAYS(BM_Load);
KESTOVA_DAYS(BM_Render);
KESTOVA_DAYS(BM_BottomLabels);
KESTOVA_DAYS(BM_CurveCourse);
KESTOVA_DAYS(BM_Encode);
KESTOVA_DAYS(BM_LoadRenderEncode);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
