// IPManager: the device's own address of one family, as text (empty when it has none). Walks
// every interface and every unicast address of each, and keeps the last one of the family.
#pragma once

#include <cstdint>
#include <functional>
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
    static std::string GetIP(ADDRESSFAM family);

    // The last address of the family in walking order, or the empty text.
    static std::string PickAddress(const std::vector<InterfaceAddress>& addresses,
                                   ADDRESSFAM family);
    // The device's unicast addresses in the system's order (getifaddrs).
    static std::vector<InterfaceAddress> DeviceAddresses();
    static bool SupportsIPv6();
    // Tests replace what the device reports; empty functions restore the system's answers.
    static std::function<std::vector<InterfaceAddress>()> addressSource;
    static std::function<bool()> ipv6Support;
};
