// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/wbem/ping_status_class.h"

namespace kestova::wbem {

std::optional<std::size_t> FindPingStatusProperty(QStringView name) {
    for (std::size_t index = 0; index < PingStatusPropertyNames.size(); ++index) {
        const QStringView known(PingStatusPropertyNames[index].data(),
                                qsizetype(PingStatusPropertyNames[index].size()));
        // Case folding keeps every character's length: names of another
        // length never match.
        if (known.size() == name.size() && known.compare(name, Qt::CaseInsensitive) == 0) return index;
    }
    return std::nullopt;
}

std::optional<QString> PingStatusPropertyName(QStringView name) {
    const std::optional<std::size_t> index = FindPingStatusProperty(name);
    if (!index) return std::nullopt;
    const std::u16string_view known = PingStatusPropertyNames[*index];
    // The names live as long as the program: the text is not copied.
    return QString::fromRawData(reinterpret_cast<const QChar*>(known.data()), qsizetype(known.size()));
}

std::span<const DefaultProperty> PingStatusKeyDefaults() {
    static constexpr DefaultProperty defaults[] = {
        {u"NoFragmentation", u"FALSE"}, {u"RecordRoute", u"0"},     {u"ResolveAddressNames", u"FALSE"},
        {u"SourceRoute", u"\"\""},      {u"SourceRouteType", u"0"}, {u"Timeout", u"1000"},
        {u"TimeStampRoute", u"0"},      {u"TimeToLive", u"80"},     {u"TypeofService", u"0"},
    };
    return defaults;
}

}  // namespace kestova::wbem
