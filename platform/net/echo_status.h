// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What an echo ends in, as the status codes the ping status class reports
// (the IP_STATUS values): the echo code reports them, the management service
// passes them on.

#include <cstdint>

namespace kestova::net::echo_status {

inline constexpr int32_t StatusSuccess = 0;
inline constexpr int32_t StatusNetUnreachable = 11002;
inline constexpr int32_t StatusHostUnreachable = 11003;
inline constexpr int32_t StatusProtocolUnreachable = 11004;
inline constexpr int32_t StatusPortUnreachable = 11005;
inline constexpr int32_t StatusTimedOut = 11010;
inline constexpr int32_t StatusTtlExpiredTransit = 11013;
inline constexpr int32_t StatusTtlExpiredReassembly = 11014;
inline constexpr int32_t StatusGeneralFailure = 11050;
// The resolver's answer for a name it could not find (WSAHOST_NOT_FOUND).
inline constexpr int32_t ResolutionHostNotFound = 11001;

}  // namespace kestova::net::echo_status

namespace kestova::net {
using namespace echo_status;
}  // namespace kestova::net
