#pragma once
// The objects of the local management service: locator, connection, result
// set, its enumerator and the ping-status object.

#include "core/wbem_interfaces.h"
#include "platform/wbem/icmp_socket.h"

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

// A connection: the ICMP sockets it could open, one per family.
class LocalServices : public ISWbemServices {
public:
    LocalServices(IcmpSocket ipv4, IcmpSocket ipv6) : ipv4_(std::move(ipv4)), ipv6_(std::move(ipv6)) {}
    HRESULT ExecQuery(const QString& query, const QString& language, int32_t flags,
                      std::unique_ptr<ISWbemObjectSet>& result) override;

    const IcmpSocket& SocketFor(int family) const { return family == AF_INET6 ? ipv6_ : ipv4_; }

private:
    IcmpSocket ipv4_;
    IcmpSocket ipv6_;
};

class LocalLocator : public ISWbemLocator {
public:
    HRESULT ConnectServer(const QString& server, const QString& nameSpace, const QString& user,
                          const QString& password, const QString& locale, const QString& authority,
                          int32_t securityFlags, std::unique_ptr<ISWbemServices>& services) override;
};

}  // namespace kestova::wbem
