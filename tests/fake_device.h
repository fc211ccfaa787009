// FakeDevice: an IPManager whose device reports the addresses and the IPv6 support a test gives,
// for IPManager itself or for the app through AppDeps (which it must outlive).
#pragma once

#include <vector>

#include "services/ip_manager.h"

namespace mirel::testing {

struct FakeDevice final : IPManager {
    std::vector<InterfaceAddress> list;
    bool ipv6 = true;
    std::vector<InterfaceAddress> addresses() const override { return list; }
    bool supportsIPv6() const override { return ipv6; }
};

}  // namespace mirel::testing
