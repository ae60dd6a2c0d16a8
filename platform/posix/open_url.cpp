/*
 * Rejects an empty URL; otherwise starts xdg-open detached through SpawnDetached.
 */
#include "platform/open_url.h"

#include "platform/process_runner.h"

namespace morvek_platform {
bool OpenUrl(const std::string& url) {
    if (url.empty()) return false;
    return SpawnDetached("xdg-open", {url});
}
}  // namespace morvek_platform
