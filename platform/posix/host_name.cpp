/*
 * Reads the name with gethostname into a zeroed buffer and returns an empty string on failure.
 */
#include "platform/host_name.h"

#include <climits>
#include <unistd.h>

namespace morvek_platform {
std::string HostName() {
    char buf[HOST_NAME_MAX + 1] = {0};
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}
}  // namespace morvek_platform
