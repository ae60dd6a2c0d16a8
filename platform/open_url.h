// Opening a web address in the user's default browser.
#pragma once
#include <string>

namespace morvek_platform {
// Hands `url` as one argument to the desktop's opener (xdg-open), without a
// shell and without waiting. True when the opener could be started.
bool OpenUrl(const std::string& url);
}  // namespace morvek_platform
