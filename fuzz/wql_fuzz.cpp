// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The WQL subset parser on any text, and on the query the probe builds for
// any host text: that one must always parse back to the same host, the two
// selected properties and a buffer of 32 bytes, whatever quotes and
// backslashes the host holds.

#include "core/probe/ping_probe.h"
#include "core/probe/ping_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/wbem/ping_status_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = kestova::fuzz::Latin1Text(data, size);
    const kestova::wbem::ParsedQuery any = kestova::wbem::ParsePingStatusQuery(text);
    if (any.Query) KESTOVA_FUZZ_CHECK(any.Query->BufferSize <= kestova::wbem::MaximumBufferSize);
    (void)kestova::wbem::ParsePingStatusQuery(kestova::fuzz::Utf16Text(data, size));

    // The bytes as a host text, NUL and control characters included.
    const kestova::wbem::ParsedQuery built =
        kestova::wbem::ParsePingStatusQuery(kestova::BuildPingQuery(text));
    KESTOVA_FUZZ_CHECK(built.Query.has_value());
    KESTOVA_FUZZ_CHECK(built.Query->Address == text);
    KESTOVA_FUZZ_CHECK((built.Query->Properties ==
                        QStringList{QStringLiteral("ResponseTime"), QStringLiteral("StatusCode")}));
    KESTOVA_FUZZ_CHECK(built.Query->BufferSize == 32);
    return 0;
}
