#include "platform/wbem/local_locator.h"

#include "platform/wbem/local_services.h"

namespace kestova {

SWbemLocatorFactory LocalWbemLocator() {
    return [](std::unique_ptr<ISWbemLocator>& locator) -> HRESULT {
        locator = std::make_unique<wbem::LocalLocator>();
        return S_OK;
    };
}

}  // namespace kestova
