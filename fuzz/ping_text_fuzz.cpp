// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// ParsePingText on any record text split into lines, and on records whose
// values are known: a record the service could write, with the two
// properties among others in any order, must give exactly those values.

#include "core/probe/ping_probe.h"
#include "core/probe/ping_text.h"
#include "core/text/integer_syntax.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"
#include "fuzz/fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = kestova::SplitLines(kestova::fuzz::Latin1Text(data, size));
    (void)kestova::ParsePingText(lines);
    (void)kestova::ParsePingText(kestova::SplitLines(kestova::fuzz::Utf16Text(data, size)));

    // Eight bytes of values, then the rest as a property that names neither.
    if (size < 8) return 0;
    int32_t responseTime = 0, statusCode = 0;
    std::memcpy(&responseTime, data, 4);
    std::memcpy(&statusCode, data + 4, 4);
    QString other = kestova::fuzz::Latin1Text(data + 8, size - 8);
    other.remove(u'\r').remove(u'\n').remove(QChar(u'\0'));
    // Removing one name may join the pieces of another.
    while (other.contains(QStringLiteral("ResponseTime")) || other.contains(QStringLiteral("StatusCode")))
        other.remove(QStringLiteral("ResponseTime")).remove(QStringLiteral("StatusCode"));
    const QStringList record =
        kestova::SplitLines(QStringLiteral("instance of Win32_PingStatus\n{\n\tAddress = \"") + other +
                            QStringLiteral("\";\n\tStatusCode = ") + QString::number(statusCode) +
                            QStringLiteral(";\n\tBufferSize = 32;\n\tResponseTime = ") +
                            QString::number(responseTime) + QStringLiteral(";\n};\n"));
    const kestova::ProbeResult result = kestova::ParsePingText(record);
    KESTOVA_FUZZ_CHECK(result.ResponseTime == responseTime);
    KESTOVA_FUZZ_CHECK(result.StatusCode == statusCode);
    return 0;
}
