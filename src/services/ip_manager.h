// IPManager: the device's own address of one family, as text (empty when it has none).
#pragma once

#include <cstdint>
#include <string>

enum class ADDRESSFAM : int32_t { IPv4 = 0, IPv6 = 1 };

class IPManager {
public:
    static std::string GetIP(ADDRESSFAM family);
};
