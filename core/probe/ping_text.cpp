// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/probe/ping_text.h"
#include "core/text/control_trim.h"
#include "core/text/integer_syntax.h"

namespace kestova {

namespace {

// Everything after the first "=" with every ";" removed, read by the integer
// syntax.
int32_t ValueAfterEquals(QStringView line, qsizetype equals) {
    QString value = line.sliced(equals + 1).toString();
    value.remove(u';');
    return StrToIntDef(value, -1);
}

}  // namespace

QString BuildPingQuery(const QString& host) {
    QString literal;
    literal.reserve(host.size() + 2);
    literal += u'"';
    for (const QChar c : host) {
        if (c == u'\\' || c == u'"') literal += u'\\';
        literal += c;
    }
    literal += u'"';
    return QStringLiteral("SELECT ResponseTime, StatusCode FROM Win32_PingStatus WHERE Address = ") +
           literal + QStringLiteral(" AND BufferSize = 32");
}

ProbeResult ParsePingText(const QStringList& lines) {
    ProbeResult result;
    for (const QString& raw : lines) {
        const QStringView line = TrimControls(raw);
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        // A line naming both properties sets both from the same value text.
        if (line.contains(u"ResponseTime")) result.ResponseTime = ValueAfterEquals(line, equals);
        if (line.contains(u"StatusCode")) result.StatusCode = ValueAfterEquals(line, equals);
    }
    return result;
}

}  // namespace kestova
