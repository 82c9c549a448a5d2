// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// One Win32_PingStatus object as the local service hands it out: the selected
// properties and the class's key properties, and its text rendering.

#include "platform/net/echo_status.h"
#include "platform/wbem/ping_status_query.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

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
    // Sets the property (by its name, whatever its case) to the value.
    void Set(const QString& name, QString value);

    // Name and value as rendered, a name at most once; some fifteen, so a
    // list beats a map's nodes, and the constant ones refer to their text
    // where it stands instead of copying it.
    std::vector<std::pair<QString, QString>> values_;
};

// A string value as the object text writes it: quoted, with \ and " escaped
// and control characters written as escapes, so that a value never spans
// lines.
QString QuotedValue(QStringView text);

}  // namespace kestova::wbem
