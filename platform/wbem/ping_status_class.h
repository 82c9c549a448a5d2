// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// The class Win32_PingStatus: its property names and the default values of its
// key properties.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <span>

namespace kestova::wbem {

inline constexpr char16_t PingStatusClassName[] = u"Win32_PingStatus";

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
