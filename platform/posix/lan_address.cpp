/*
 * Walks the getifaddrs list, turns each IPv4 address into dotted text and keeps the first that
 * passes IsLanCandidate, falling back to loopback.
 */
#include "platform/lan_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace morvek_platform {

bool IsLanCandidate(const std::string& a) {
    return a.rfind("192.168.", 0) == 0 || a.rfind("10.", 0) == 0 || a.rfind("172.", 0) == 0;
}

std::string DetectLanAddress() {
    std::string result = "127.0.0.1";
    ifaddrs* list = nullptr;
    // If the list cannot be read, nothing was allocated, so the default is returned without
    // freeing.
    if (getifaddrs(&list) != 0) return result;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // Entries without an address, or with a non-IPv4 family, are skipped. The order is the one
        // getifaddrs returns.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {0};
        auto* sin = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
        if (!inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) continue;
        if (IsLanCandidate(text)) {
            result = text;
            break;
        }
    }
    freeifaddrs(list);
    return result;
}

}  // namespace morvek_platform
