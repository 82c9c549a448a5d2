// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: the factory is made at start; its locators connect on the probe's worker thread.

#include "platform/wbem/local_locator.h"

#include "platform/wbem/local_services.h"

#include <utility>

namespace kestova {

SWbemLocatorFactory LocalWbemLocator(std::shared_ptr<net::IcmpSocketPair> sockets) {
    return [sockets = std::move(sockets)](std::unique_ptr<ISWbemLocator>& locator) -> HRESULT {
        locator = std::make_unique<wbem::LocalLocator>(sockets);
        return S_OK;
    };
}

}  // namespace kestova
