// This machine's own host name, as the resolver knows it.
#pragma once
#include <string>

namespace morvek_platform {
// The host name without domain suffix handling; empty when it cannot be read.
std::string HostName();
}  // namespace morvek_platform
