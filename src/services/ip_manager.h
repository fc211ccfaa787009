// IPManager: the device's own address of one family, as text (empty when it has none). Walks
// every interface and every unicast address of each, and keeps the last one of the family. What
// the device reports comes from two virtual calls, the system's answers unless a test's
// subclass gives others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ADDRESSFAM : int32_t { IPv4 = 0, IPv6 = 1 };

struct InterfaceAddress {
    std::string interfaceName;
    ADDRESSFAM family = ADDRESSFAM::IPv4;
    std::string text;
};

class IPManager {
public:
    virtual ~IPManager() = default;
    std::string GetIP(ADDRESSFAM family) const;

    // What the device reports: by default DeviceAddresses() and SupportsIPv6().
    virtual std::vector<InterfaceAddress> addresses() const { return DeviceAddresses(); }
    virtual bool supportsIPv6() const { return SupportsIPv6(); }

    // The last address of the family in walking order, or the empty text.
    static std::string PickAddress(const std::vector<InterfaceAddress>& addresses,
                                   ADDRESSFAM family);
    // The device's unicast addresses in the system's order (getifaddrs).
    static std::vector<InterfaceAddress> DeviceAddresses();
    static bool SupportsIPv6();
};
