#include "views/ManagerServices.h"

namespace {
TManagerServices* gServices = nullptr;
}

TManagerServices* ManagerServices() { return gServices; }

TManagerServices* SetManagerServices(TManagerServices* Services) {
    TManagerServices* before = gServices;
    gServices = Services;
    return before;
}
