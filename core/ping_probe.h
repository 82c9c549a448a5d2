#pragma once
// The ping probe: one ping-status record of the host from the management
// service, read for its response time and status code. It never fails
// outward: whatever it did not obtain is -1.

#include "core/probe_result.h"
#include "core/wbem_interfaces.h"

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

// The whole exchange with the service created by `createLocator`: locator,
// connection to "." "root\cimv2", the WQL query, the first object of the
// result and its text. Silent on every failure, exceptions of any type
// included; every interface obtained is released before it returns.
ProbeResult QueryPingStatus(const SWbemLocatorFactory& createLocator, const QString& host);

}  // namespace kestova
