/*
 * Environment lookups. Both start with an exact getenv; GetEnvAnyCase then scans environ,
 * comparing names without regard to case.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

extern char** environ;

namespace morvek_platform {

std::string GetEnv(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}

std::string GetEnvAnyCase(const std::string& name) {
    const char* exact = std::getenv(name.c_str());
    if (exact) return exact;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq) continue;
        // The name is the part before the first '='. Equal length plus strncasecmp means "path"
        // matches "PATH" but not "PATHX".
        size_t len = static_cast<size_t>(eq - *e);
        if (len == name.size() && strncasecmp(*e, name.c_str(), len) == 0) return eq + 1;
    }
    return {};
}

}  // namespace morvek_platform
