// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread (probe_runner.h), never on the window's.
// The ping probe: one ping-status record of the host from the management
// service, read for its response time and status code. It never fails
// outward: whatever it did not obtain is -1.

#include "core/probe/probe_result.h"
#include "core/probe/wbem_interfaces.h"

#include <QString>

namespace kestova {

// The whole exchange with the service created by `createLocator`: locator,
// connection to "." "root\cimv2", the WQL query, the first object of the
// result and its text. Silent on every failure, exceptions of any type
// included; every interface obtained is released before it returns.
ProbeResult QueryPingStatus(const SWbemLocatorFactory& createLocator, const QString& host);

}  // namespace kestova
