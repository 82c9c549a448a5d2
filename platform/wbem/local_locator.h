#pragma once
// The management service of this machine: answers the ping-status query of the
// probe with one Win32_PingStatus object, pinging over ICMP.

#include "core/wbem_interfaces.h"

namespace kestova {

// Creates locators of the local service. Connecting fails when no ICMP socket
// can be had (neither a ping socket nor a raw one).
SWbemLocatorFactory LocalWbemLocator();

}  // namespace kestova
