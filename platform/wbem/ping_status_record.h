// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// One Win32_PingStatus object as the local service hands it out: the selected
// properties and the class's key properties, and its text rendering.

#include "platform/net/echo_status.h"
#include "platform/wbem/ping_status_class.h"
#include "platform/wbem/ping_status_query.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kestova::wbem {

using namespace kestova::net::echo_status;

// What one ping found out. A name that did not resolve has no status at all.
struct PingOutcome {
    bool Resolved = false;
    QString ProtocolAddress;            // the address pinged, as text
    std::optional<int32_t> StatusCode;  // 0, or one of the IP_* status codes
    std::optional<int32_t> ResponseTime;
};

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
