// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/wbem/local_services.h"

#include "platform/net/host_lookup.h"
#include "platform/net/icmp_echo.h"
#include "platform/wbem/ping_status_query.h"
#include "platform/wbem/ping_status_record.h"

namespace kestova::wbem {

namespace {

// The first address of a family we hold a socket for; the resolver's first
// otherwise, which then fails as a local failure.
const net::IpAddress& ChooseAddress(const std::vector<net::IpAddress>& addresses,
                                    const LocalServices& services) {
    // With an IPv6 address first in the list but only an IPv4 socket open, the first IPv4 address
    // is chosen.
    for (const net::IpAddress& address : addresses) {
        if (services.SocketFor(address.Family).IsOpen()) return address;
    }
    // Needs a list that is not empty, which Ping checks beforehand. The reference points into the
    // caller's vector, which must outlive it.
    return addresses.front();
}

PingOutcome Ping(const LocalServices& services, const PingStatusQuery& query) {
    PingOutcome outcome;
    const std::vector<net::IpAddress> addresses =
        net::ResolveHost(query.Address, net::WaitClock::now() + net::DefaultLookupTimeout);
    // A name that does not resolve is no failed query: the outcome goes back as it was made, and
    // ExecQuery still builds a record from it.
    if (addresses.empty()) return outcome;
    const net::IpAddress& target = ChooseAddress(addresses, services);
    outcome.Resolved = true;
    outcome.ProtocolAddress = target.ToText();
    const net::EchoResult echo = services.Sockets().SendEcho(target, query.BufferSize);
    outcome.StatusCode = echo.StatusCode;
    outcome.ResponseTime = echo.ResponseTime;
    return outcome;
}

}  // namespace

HRESULT LocalObject::GetObjectText_(int32_t, QString& text) {
    text = text_;
    return S_OK;
}

// S_OK means that as many objects came as were asked for. Next(1) gives the object with S_OK, then
// S_FALSE with 0 fetched; a first Next(5) gives it with 1 fetched and S_FALSE. Next(0) does not
// use the object up.
HRESULT LocalEnumerator::Next(uint32_t count, std::unique_ptr<IUnknown>& element, uint32_t& fetched) {
    fetched = 0;
    if (count == 0) return S_OK;
    if (handedOut_) return S_FALSE;
    element = std::make_unique<LocalObject>(objectText_);
    handedOut_ = true;
    fetched = 1;
    return count == 1 ? S_OK : S_FALSE;
}

// Each call makes a fresh enumerator, so the set can be walked again from the start.
HRESULT LocalObjectSet::get__NewEnum(std::unique_ptr<IUnknown>& enumerator) {
    enumerator = std::make_unique<LocalEnumerator>(objectText_);
    return S_OK;
}

HRESULT LocalServices::ExecQuery(const QString& query, const QString& language, int32_t,
                                 std::unique_ptr<ISWbemObjectSet>& result) {
    if (language.compare(u"WQL", Qt::CaseInsensitive) != 0) return WBEM_E_INVALID_QUERY;
    const ParsedQuery parsed = ParsePingStatusQuery(query);
    if (!parsed.Query)
        return parsed.Error == QueryError::UnknownClass ? WBEM_E_INVALID_CLASS : WBEM_E_INVALID_QUERY;
    // Lookup and ping run inside this call, which blocks until they end; the result set only
    // carries the finished text. A ping that fails is therefore reported in the object, while the
    // call returns S_OK.
    const PingStatusRecord record(*parsed.Query, Ping(*this, *parsed.Query));
    result = std::make_unique<LocalObjectSet>(record.ObjectText());
    return S_OK;
}

// The unnamed parameters, user and password among them, are ignored.
HRESULT LocalLocator::ConnectServer(const QString& server, const QString& nameSpace, const QString&,
                                    const QString&, const QString&, const QString&, int32_t,
                                    std::unique_ptr<ISWbemServices>& services) {
    // Only this computer, only the namespace that holds Win32_PingStatus.
    if (!server.isEmpty() && server != u"." && server.compare(u"localhost", Qt::CaseInsensitive) != 0)
        return WBEM_E_ACCESS_DENIED;
    if (!nameSpace.isEmpty() && nameSpace.compare(u"root\\cimv2", Qt::CaseInsensitive) != 0)
        return WBEM_E_INVALID_NAMESPACE;
    // The connection shares ownership of the program's sockets, so they stay open while it lives;
    // a pair opened here is closed with the connection's last reference.
    std::shared_ptr<net::IcmpSocketPair> sockets = sockets_ ? sockets_ : net::IcmpSocketPair::Open();
    // Checked now so that a lack of sockets shows on connecting and not at the first query.
    if (sockets->Empty()) return WBEM_E_ACCESS_DENIED;
    services = std::make_unique<LocalServices>(std::move(sockets));
    return S_OK;
}

}  // namespace kestova::wbem
