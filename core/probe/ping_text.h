// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The two text ends of the ping probe: the query it sends and the reading of
// the record's text it gets back.

#include "core/probe/probe_result.h"

#include <QString>
#include <QStringList>

namespace kestova {

// SELECT ResponseTime, StatusCode FROM Win32_PingStatus
//   WHERE Address = "<host, with \ before each \ and ">" AND BufferSize = 32
QString BuildPingQuery(const QString& host);

// The two values from the lines of a record's text: each line trimmed of codes
// 32 and below; a line holding "ResponseTime" or "StatusCode" (exact case) and
// an "=" sets that value from the text after its first "=" with every ";"
// removed, by the integer syntax (-1 when no integer). Later lines overwrite
// earlier ones.
ProbeResult ParsePingText(const QStringList& lines);

}  // namespace kestova
