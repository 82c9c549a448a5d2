// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/wbem/ping_status_class.h"

#include <array>

namespace kestova::wbem {

namespace {

// Holds the class's own spelling, which the lookup returns. The search is linear, so it does not
// depend on the order here, but the array's size has to match the number of names.
constexpr std::array<const char16_t*, 24> PropertyNames = {
    u"Address",
    u"BufferSize",
    u"NoFragmentation",
    u"PrimaryAddressResolutionStatus",
    u"ProtocolAddress",
    u"ProtocolAddressResolved",
    u"RecordRoute",
    u"ReplyInconsistency",
    u"ReplySize",
    u"ResolveAddressNames",
    u"ResponseTime",
    u"ResponseTimeToLive",
    u"RouteRecord",
    u"RouteRecordResolved",
    u"SourceRoute",
    u"SourceRouteType",
    u"StatusCode",
    u"Timeout",
    u"TimeStampRecord",
    u"TimeStampRecordAddress",
    u"TimeStampRecordAddressResolved",
    u"TimeStampRoute",
    u"TimeToLive",
    u"TypeofService",
};

}  // namespace

// Walks the whole table and returns a copy in the table's spelling, so "statuscode" and
// "STATUSCODE" both give "StatusCode". Callers can then detect duplicates by plain comparison. An
// unknown name gives nullopt.
std::optional<QString> PingStatusPropertyName(QStringView name) {
    for (const char16_t* property : PropertyNames) {
        const QStringView known(property);
        // Case folding keeps every character's length: names of another
        // length never match.
        if (known.size() == name.size() && known.compare(name, Qt::CaseInsensitive) == 0)
            return known.toString();
    }
    return std::nullopt;
}

// The array is static, so the span and the text it points to stay valid for the whole run;
// PingStatusRecord relies on this when it refers to the text without copying it.
std::span<const DefaultProperty> PingStatusKeyDefaults() {
    static constexpr DefaultProperty defaults[] = {
        {u"NoFragmentation", u"FALSE"}, {u"RecordRoute", u"0"},     {u"ResolveAddressNames", u"FALSE"},
        {u"SourceRoute", u"\"\""},      {u"SourceRouteType", u"0"}, {u"Timeout", u"1000"},
        {u"TimeStampRoute", u"0"},      {u"TimeToLive", u"80"},     {u"TypeofService", u"0"},
    };
    return defaults;
}

}  // namespace kestova::wbem
