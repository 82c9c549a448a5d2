// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Shared pieces of the chart tests: days of points and pixel questions.

#include "platform/chart/chart.h"

#include <QImage>
#include <QVector>
#include <cstdint>

namespace kestova::chart::test {

inline QString MinuteLabel(int index, int pointsPerMinute = 1) {
    const int minute = index / pointsPerMinute;
    return QString::asprintf("%02d:%02d", minute / 60 % 24, minute % 60);
}

inline ChartPoints PointsOf(std::initializer_list<double> values) {
    ChartPoints points;
    int index = 0;
    for (double value : values) points.Append(value, MinuteLabel(index++));
    return points;
}

// A plausible day: 20 ms with noise, a failed probe (-1) now and then and a
// few slow replies, reproducible.
inline ChartPoints NoisyDay(int count) {
    ChartPoints points;
    points.Reserve(count);
    uint32_t state = 12345;
    const int perMinute = std::max(1, count / 1440);
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const int noise = static_cast<int>(state >> 24) % 11;
        double value = 15 + noise + 8 * ((i / (count / 6 + 1)) % 2);
        if ((state >> 8) % 997 == 0) value = -1;
        if ((state >> 8) % 1499 == 0) value = 120;
        points.Append(value, MinuteLabel(i, perMinute));
    }
    return points;
}

// A pixel of the series' line: blue well above red, which neither the black
// outline alone, nor the grid, the axes or the texts are.
inline bool IsCurve(QRgb pixel) {
    return qBlue(pixel) - qRed(pixel) > 40;
}

inline bool IsBlank(QRgb pixel) {
    return (pixel & 0xFFFFFF) == 0xFFFFFF;
}

inline int CurvePixelsIn(const QImage& image, QRect area) {
    int count = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += IsCurve(image.pixel(x, y));
    return count;
}

}  // namespace kestova::chart::test
