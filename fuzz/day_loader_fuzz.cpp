// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The day-log loader on any file content: whatever the bytes, the timer is
// stopped first and running again last, the series is emptied once before the
// first point, every label fits in five characters, and a load without an
// error gives one point per line (of whole units, in UTF-16). The value-text
// rule is checked against the C library's reading of the plain decimal forms.

#include "core/errors.h"
#include "core/log/day_log.h"
#include "core/log/day_series_loader.h"
#include "core/log/timer_switch.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"
#include "fuzz/fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct RecordingTimer : kestova::TimerSwitch {
    std::vector<bool> Switches;
    void SetEnabled(bool enabled) override { Switches.push_back(enabled); }
};

struct RecordingSeries : kestova::DaySeriesSink {
    int Clears = 0;
    int Points = 0;
    void Clear() override {
        KESTOVA_FUZZ_CHECK(Points == 0);
        ++Clears;
    }
    void Add(double, const QString& label, uint32_t color) override {
        KESTOVA_FUZZ_CHECK(Clears == 1);
        KESTOVA_FUZZ_CHECK(label.size() <= 5);
        KESTOVA_FUZZ_CHECK(color == kestova::clTeeColor);
        ++Points;
    }
};

const QDateTime kDay(QDate(2013, 10, 14), QTime(12, 0));

// Digits with at most one "." and an optional sign: the forms strtod reads
// exactly as the rule does.
bool PlainDecimal(const QString& text) {
    if (text.isEmpty()) return false;
    int dots = 0, digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (i == 0 && (c == u'+' || c == u'-')) continue;
        if (c == u'.')
            ++dots;
        else if (c >= u'0' && c <= u'9')
            ++digits;
        else
            return false;
    }
    return dots <= 1 && digits > 0;
}

void CheckValueRule(const QString& text) {
    double value = 0;
    try {
        value = kestova::StrToFloat(text, QStringLiteral("."));
    } catch (const kestova::EConvertError& error) {
        KESTOVA_FUZZ_CHECK(!PlainDecimal(text));
        KESTOVA_FUZZ_CHECK(error.Message() ==
                           QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return;
    }
    KESTOVA_FUZZ_CHECK(std::isfinite(value));
    if (PlainDecimal(text)) KESTOVA_FUZZ_CHECK(value == std::strtod(text.toStdString().c_str(), nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir base;
    static QString path = [] {
        QDir(base.path()).mkpath(QStringLiteral("LOG"));
        QString dirName;
        return kestova::GetLogFileName(base.path(), kDay, dirName);
    }();

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (size <= 32) CheckValueRule(kestova::fuzz::Latin1Text(data, size));

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();

    RecordingTimer timer;
    RecordingSeries series;
    QString dirName;
    bool failed = false;
    try {
        kestova::LoadDayChart(base.path(), kDay, QStringLiteral(","), dirName, timer, series);
    } catch (const kestova::EConvertError&) {
        failed = true;
    }
    KESTOVA_FUZZ_CHECK((timer.Switches == std::vector<bool>{false, true}));
    KESTOVA_FUZZ_CHECK(series.Clears == 1);
    if (!failed) {
        // UTF-16 text is whole two-byte units: an odd last byte is none.
        const kestova::TextEncoding encoding = kestova::EncodingOf(bytes);
        const bool utf16 =
            encoding == kestova::TextEncoding::Utf16LE || encoding == kestova::TextEncoding::Utf16BE;
        const QByteArray whole = utf16 && bytes.size() % 2 != 0 ? bytes.chopped(1) : bytes;
        KESTOVA_FUZZ_CHECK(series.Points == kestova::SplitLines(kestova::DecodeText(whole).Text).size());
    }
    return 0;
}
