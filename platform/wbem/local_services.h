// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Thread: runs on the probe's worker thread, never on the window's.
// The objects of the local management service: locator, connection, result
// set, its enumerator and the ping-status object.

#include "core/probe/wbem_interfaces.h"
#include "platform/net/icmp_socket_pair.h"

#include <QString>
#include <memory>

namespace kestova::wbem {

// WBEM_E_ACCESS_DENIED: the connection's answer when no ICMP socket can be had.
inline constexpr HRESULT WBEM_E_ACCESS_DENIED = static_cast<HRESULT>(0x80041003u);
inline constexpr HRESULT WBEM_E_INVALID_NAMESPACE = static_cast<HRESULT>(0x8004100Eu);

class LocalObject : public ISWbemObject {
public:
    explicit LocalObject(QString text) : text_(std::move(text)) {}
    HRESULT GetObjectText_(int32_t flags, QString& text) override;

private:
    QString text_;
};

// Hands out its one object once.
class LocalEnumerator : public IEnumVARIANT {
public:
    explicit LocalEnumerator(QString objectText) : objectText_(std::move(objectText)) {}
    HRESULT Next(uint32_t count, std::unique_ptr<IUnknown>& element, uint32_t& fetched) override;

private:
    QString objectText_;
    bool handedOut_ = false;
};

class LocalObjectSet : public ISWbemObjectSet {
public:
    explicit LocalObjectSet(QString objectText) : objectText_(std::move(objectText)) {}
    HRESULT get__NewEnum(std::unique_ptr<IUnknown>& enumerator) override;

private:
    QString objectText_;
};

// A connection: the ICMP sockets it pings through, one per family.
class LocalServices : public ISWbemServices {
public:
    explicit LocalServices(std::shared_ptr<net::IcmpSocketPair> sockets) : sockets_(std::move(sockets)) {}
    HRESULT ExecQuery(const QString& query, const QString& language, int32_t flags,
                      std::unique_ptr<ISWbemObjectSet>& result) override;

    net::IcmpSocketPair& Sockets() const { return *sockets_; }
    const net::IcmpSocket& SocketFor(int family) const { return sockets_->SocketFor(family); }

private:
    std::shared_ptr<net::IcmpSocketPair> sockets_;
};

// Connects through the sockets the program opened at start or, without
// them, through sockets opened for each connection.
class LocalLocator : public ISWbemLocator {
public:
    explicit LocalLocator(std::shared_ptr<net::IcmpSocketPair> sockets = nullptr)
        : sockets_(std::move(sockets)) {}
    HRESULT ConnectServer(const QString& server, const QString& nameSpace, const QString& user,
                          const QString& password, const QString& locale, const QString& authority,
                          int32_t securityFlags, std::unique_ptr<ISWbemServices>& services) override;

private:
    std::shared_ptr<net::IcmpSocketPair> sockets_;
};

}  // namespace kestova::wbem
