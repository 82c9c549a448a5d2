#include "platform/wbem/local_locator.h"

#include "platform/wbem/local_services.h"

namespace kestova {

SWbemLocatorFactory LocalWbemLocator(std::shared_ptr<wbem::IcmpSocketPool> sockets) {
    return [sockets](std::unique_ptr<ISWbemLocator>& locator) -> HRESULT {
        locator = std::make_unique<wbem::LocalLocator>(sockets);
        return S_OK;
    };
}

}  // namespace kestova
