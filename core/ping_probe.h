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

// The two values from the lines of a record's text; later lines overwrite
// earlier ones.
ProbeResult ParsePingText(const QStringList& lines);

// The whole exchange with the service created by `createLocator`, silent on
// every failure.
ProbeResult QueryPingStatus(const SWbemLocatorFactory& createLocator, const QString& host);

}  // namespace kestova
