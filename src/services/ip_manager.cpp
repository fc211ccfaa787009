// Device addresses through getifaddrs; IPv6 support is whether an IPv6 socket can be opened.
#include "services/ip_manager.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

// Finds the device's own address of one family in the system's list of interfaces. GetIP takes its
// data from the two virtual calls and lets PickAddress choose, so a subclass can replace the data
// and keep the choice. Nothing is cached: each call asks again. When IPv6 is not supported, an
// IPv6 request gives empty text without looking at the list.
std::string IPManager::GetIP(ADDRESSFAM family) const {
    if (family == ADDRESSFAM::IPv6 && !supportsIPv6()) return {};
    return PickAddress(addresses(), family);
}

std::string IPManager::PickAddress(const std::vector<InterfaceAddress>& addresses,
                                   ADDRESSFAM family) {
    // Each match overwrites the one before, so a loopback entry listed first gives way to a later
    // interface's address.
    std::string found;
    for (auto& a : addresses)
        if (a.family == family) found = a.text;
    return found;
}

std::vector<InterfaceAddress> IPManager::DeviceAddresses() {
    std::vector<InterfaceAddress> out;
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) return out;
    // Frees the list on every way out; the loop walks its nodes, so it must live until the loop
    // ends.
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(raw, freeifaddrs);
    for (ifaddrs* i = raw; i; i = i->ifa_next) {
        // getifaddrs may list an interface without an address.
        if (!i->ifa_addr) continue;
        char buf[INET6_ADDRSTRLEN] = {};
        InterfaceAddress a;
        a.interfaceName = i->ifa_name ? i->ifa_name : "";
        if (i->ifa_addr->sa_family == AF_INET) {
            auto* sin = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            if (!inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) continue;
            a.family = ADDRESSFAM::IPv4;
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            auto* sin6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            if (IN6_IS_ADDR_MULTICAST(&sin6->sin6_addr)) continue;
            if (!inet_ntop(AF_INET6, &sin6->sin6_addr, buf, sizeof buf)) continue;
            a.family = ADDRESSFAM::IPv6;
            a.text = buf;
            // A link-local address names its interface, as the system's text form does.
            if (IN6_IS_ADDR_LINKLOCAL(&sin6->sin6_addr) && sin6->sin6_scope_id != 0 &&
                !a.interfaceName.empty())
                a.text += "%" + a.interfaceName;
            out.push_back(std::move(a));
            continue;
        } else {
            continue;
        }
        a.text = buf;
        out.push_back(std::move(a));
    }
    return out;
}

bool IPManager::SupportsIPv6() {
    // Opening a datagram socket sends nothing; it only shows that the system offers the family.
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
