// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// The class Win32_PingStatus: its property names and the default values of its
// key properties.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace kestova::wbem {

inline constexpr char16_t PingStatusClassName[] = u"Win32_PingStatus";

// The class's properties in its spelling, in the order of their names with
// case set aside: the order in which an object's text lists them.
inline constexpr std::array<std::u16string_view, 24> PingStatusPropertyNames = {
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

// The place of a property in PingStatusPropertyNames, by its exact spelling;
// for the names the code itself uses, settled when it is compiled.
constexpr std::size_t PingStatusPropertyIndex(std::u16string_view name) {
    for (std::size_t index = 0; index < PingStatusPropertyNames.size(); ++index)
        if (PingStatusPropertyNames[index] == name) return index;
    return PingStatusPropertyNames.size();
}

// The property's place for a name in any case.
std::optional<std::size_t> FindPingStatusProperty(QStringView name);

// The property's name in the class's spelling, for a name in any case.
std::optional<QString> PingStatusPropertyName(QStringView name);

// The key properties other than Address and BufferSize, with their defaults
// as the object text renders them.
struct DefaultProperty {
    const char16_t* Name;
    const char16_t* Value;
};
std::span<const DefaultProperty> PingStatusKeyDefaults();

}  // namespace kestova::wbem
