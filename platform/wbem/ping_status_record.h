// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One Win32_PingStatus object as the local service hands it out: the selected
// properties and the class's key properties, and its text rendering.

#include "platform/wbem/ping_status_class.h"
#include "platform/wbem/ping_status_query.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kestova::wbem {

// What one ping found out. A name that did not resolve has no status at all.
struct PingOutcome {
    bool Resolved = false;
    QString ProtocolAddress;            // the address pinged, as text
    std::optional<int32_t> StatusCode;  // 0, or one of the IP_* status codes
    std::optional<int32_t> ResponseTime;
};

// Status codes of the service (the IP_STATUS values).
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

class PingStatusRecord {
public:
    PingStatusRecord(const PingStatusQuery& query, const PingOutcome& outcome);

    // "instance of Win32_PingStatus", "{", one tab-indented "Name = value;"
    // line per property with a value in alphabetical order, "};".
    QString ObjectText() const;

private:
    // Each property's value as rendered, at its place in
    // PingStatusPropertyNames, whose order the text keeps; none for a
    // property without a value. The constant ones refer to their text where
    // it stands instead of copying it.
    std::array<std::optional<QString>, PingStatusPropertyNames.size()> values_;
};

// A string value as the object text writes it: quoted, with \ and " escaped
// and control characters written as escapes, so that a value never spans
// lines.
QString QuotedValue(QStringView text);

}  // namespace kestova::wbem
