// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The chart of a fixture day comes out pixel for pixel the same on every
// processor. A compiler that fuses a*b+c into one instruction (GCC does on
// arm64) rounds once where another rounds twice, and the curve's smoothed
// edges move by a shade; the build forbids the fusion.
//
// One build saves its picture (KESTOVA_CHART_PICTURE_SAVE), a build for
// another processor compares its own with it (KESTOVA_CHART_PICTURE_REFERENCE):
// scripts/cross-arm64.sh saves the amd64 picture and runs the arm64 suite
// against it. The font is the DejaVu file itself, so that both draw the same
// letters whatever else the system has.

#include "platform/chart/chart_layout.h"
#include "platform/chart/chart_renderer.h"
#include "tests/platform/chart/chart_support.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <cstdlib>

namespace kestova::chart {
namespace {

const QSize kChartSize(710, 236);
const ChartTexts kTexts{"Tiempo de PING a lo largo del d\u00eda", "Hora", "Time (milisegundos)"};

// Two charts one above the other: a day at a 1 s interval, drawn as the
// course of each pixel column, and an hour at a 1 min interval, drawn as
// splines through the points.
QImage FixturePicture(const QFont& font) {
    const ChartFonts fonts{font, font, font};
    QImage image(kChartSize.width(), 2 * kChartSize.height(), QImage::Format_RGB32);
    QPainter painter(&image);
    const ChartPoints charts[] = {test::NoisyDay(86'400), test::NoisyDay(60)};
    for (const ChartPoints& points : charts) {
        RenderChart(painter, LayoutChart(kChartSize, points, {}, fonts), points, kTexts, fonts);
        painter.translate(0, kChartSize.height());
    }
    return image;
}

TEST(ChartPixels, FixtureDayIsTheSameOnEveryProcessor) {
    const QString save = qEnvironmentVariable("KESTOVA_CHART_PICTURE_SAVE");
    const QString reference = qEnvironmentVariable("KESTOVA_CHART_PICTURE_REFERENCE");
    // The cross run gives one or the other; a run without either has
    // nothing to compare, and must not pass as if it had.
    ASSERT_FALSE(save.isEmpty() && reference.isEmpty())
        << "no other processor's picture to compare with (scripts/cross-arm64.sh gives one)";

    const int id = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_NE(id, -1) << "DejaVuSans.ttf (fonts-dejavu-core) is needed";
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(11);
    const QImage picture = FixturePicture(font);

    if (!save.isEmpty()) {
        ASSERT_TRUE(picture.save(save, "PNG")) << save.toStdString();
    }
    if (reference.isEmpty()) return;
    ASSERT_TRUE(QFile::exists(reference)) << reference.toStdString();
    const QImage other = QImage(reference).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(other.size(), picture.size());
    int differing = 0;
    int largest = 0;
    QPoint first;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = picture.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            if (a == b) continue;
            if (differing++ == 0) first = QPoint(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_EQ(differing, 0) << "pixels unlike the other processor's, the first at (" << first.x() << ", "
                            << first.y() << "); the largest difference of a colour is " << largest;
}

}  // namespace
}  // namespace kestova::chart
