// The IPv4 address under which phones on the local network reach this machine.
#pragma once
#include <string>

namespace morvek_platform {

// First IPv4 interface address that begins "192.168.", "10." or "172."
// (any 172.x); "127.0.0.1" when there is none.
std::string DetectLanAddress();

// The prefix rule on its own, so it can be checked without real interfaces.
bool IsLanCandidate(const std::string& address);

}  // namespace morvek_platform
