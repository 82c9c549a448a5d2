// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: the factory is made at start; its locators connect on the probe's worker thread.
// The management service of this machine: answers the ping-status query of the
// probe with one Win32_PingStatus object, pinging over ICMP.

#include "core/probe/wbem_interfaces.h"

#include <memory>

namespace kestova {

namespace net {
class IcmpSocketPair;
}

// Creates locators of the local service whose connections ping through
// `sockets`, the program's sockets opened at start; without them, each
// connection opens sockets of its own. Connecting fails when no ICMP socket
// can be had (neither a ping socket nor a raw one).
SWbemLocatorFactory LocalWbemLocator(std::shared_ptr<net::IcmpSocketPair> sockets = nullptr);

}  // namespace kestova
