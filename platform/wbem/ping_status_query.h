// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// The WQL that the local service understands: the ping-status query as the
// probe writes it,
//   SELECT p1, p2, ... FROM Win32_PingStatus
//     WHERE Address = "literal" AND BufferSize = number
// with the two conditions in either order, keywords and names in any case, and
// the literal in double or single quotes with backslash escapes.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace kestova::wbem {

struct PingStatusQuery {
    QStringList Properties;  // in the class's spelling, each once, as selected
    QString Address;         // the literal, unescaped
    uint32_t BufferSize = 32;
};

enum class QueryError { Syntax, UnknownClass };

struct ParsedQuery {
    std::optional<PingStatusQuery> Query;
    QueryError Error = QueryError::Syntax;  // when Query is empty
};

// The largest payload the service sends.
inline constexpr uint32_t MaximumBufferSize = 65500;

ParsedQuery ParsePingStatusQuery(QStringView wql);

}  // namespace kestova::wbem
