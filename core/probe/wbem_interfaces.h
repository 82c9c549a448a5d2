// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The management service as the ping probe sees it: the scripting interfaces
// of the service, as plain C++ interfaces. Every operation reports success or
// failure through its HRESULT, like the service's own; an object handed out
// through a std::unique_ptr is released when that pointer goes.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kestova {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT WBEM_E_FAILED = static_cast<HRESULT>(0x80041001u);
inline constexpr HRESULT WBEM_E_INVALID_QUERY = static_cast<HRESULT>(0x80041017u);
inline constexpr HRESULT WBEM_E_INVALID_CLASS = static_cast<HRESULT>(0x80041010u);

inline bool Succeeded(HRESULT hr) {
    return hr >= 0;
}

// Base of every interface: an element of a result set is handed out as an
// IUnknown and asked for the interface the caller needs (dynamic_cast stands
// in for QueryInterface).
class IUnknown {
public:
    virtual ~IUnknown() = default;
};

class ISWbemObject : public virtual IUnknown {
public:
    // The object's text rendering: one line per property with a value.
    virtual HRESULT GetObjectText_(int32_t flags, QString& text) = 0;
};

class IEnumVARIANT : public virtual IUnknown {
public:
    // Fetches up to `count` elements; S_OK only when all were fetched,
    // S_FALSE when fewer were left.
    virtual HRESULT Next(uint32_t count, std::unique_ptr<IUnknown>& element, uint32_t& fetched) = 0;
};

class ISWbemObjectSet : public virtual IUnknown {
public:
    // The enumerator of the set, to be asked for IEnumVARIANT.
    virtual HRESULT get__NewEnum(std::unique_ptr<IUnknown>& enumerator) = 0;
};

class ISWbemServices : public virtual IUnknown {
public:
    // With flags 0 the call returns once the whole result is ready.
    virtual HRESULT ExecQuery(const QString& query, const QString& language, int32_t flags,
                              std::unique_ptr<ISWbemObjectSet>& result) = 0;
};

class ISWbemLocator : public virtual IUnknown {
public:
    virtual HRESULT ConnectServer(const QString& server, const QString& nameSpace, const QString& user,
                                  const QString& password, const QString& locale, const QString& authority,
                                  int32_t securityFlags, std::unique_ptr<ISWbemServices>& services) = 0;
};

// Creates a new locator, as CoCreateInstance of the locator class does.
using SWbemLocatorFactory = std::function<HRESULT(std::unique_ptr<ISWbemLocator>& locator)>;

}  // namespace kestova
