// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread (probe_runner.h), never on the window's.
// The exchange with the management service: one query, its first object, the
// object's text. Every interface is held by a std::unique_ptr declared in the
// order it was obtained, so every path out (a failed step, an exception)
// releases them all, the last obtained first.

#include "core/probe/ping_probe.h"
#include "core/probe/ping_text.h"
#include "core/text/line_split.h"

namespace kestova {

namespace {

ProbeResult ExchangeWithService(const SWbemLocatorFactory& createLocator, const QString& query) {
    const ProbeResult none;

    std::unique_ptr<ISWbemLocator> locator;
    if (!Succeeded(createLocator(locator)) || !locator) return none;

    std::unique_ptr<ISWbemServices> services;
    if (!Succeeded(locator->ConnectServer(QStringLiteral("."), QStringLiteral("root\\cimv2"), QString(),
                                          QString(), QString(), QString(), 0, services)) ||
        !services)
        return none;

    std::unique_ptr<ISWbemObjectSet> objectSet;
    if (!Succeeded(services->ExecQuery(query, QStringLiteral("WQL"), 0, objectSet)) || !objectSet)
        return none;

    std::unique_ptr<IUnknown> enumeratorObject;
    if (!Succeeded(objectSet->get__NewEnum(enumeratorObject)) || !enumeratorObject) return none;
    auto* enumerator = dynamic_cast<IEnumVARIANT*>(enumeratorObject.get());
    if (!enumerator) return none;

    // Only plain success with one element counts; the rest of the set is never
    // looked at.
    std::unique_ptr<IUnknown> element;
    uint32_t fetched = 0;
    if (enumerator->Next(1, element, fetched) != S_OK || fetched != 1 || !element) return none;

    auto* record = dynamic_cast<ISWbemObject*>(element.get());
    if (!record) return none;

    QString text;
    if (!Succeeded(record->GetObjectText_(0, text))) return none;
    const QStringList lines = SplitLines(text);
    return ParsePingText(lines);
}

}  // namespace

ProbeResult QueryPingStatus(const SWbemLocatorFactory& createLocator, const QString& host) {
    // The probe never fails outward: a failure of any kind, an exception of
    // any type from the service included, leaves both values at -1.
    try {
        return ExchangeWithService(createLocator, BuildPingQuery(host));
    } catch (...) {
        return ProbeResult{};
    }
}

}  // namespace kestova
