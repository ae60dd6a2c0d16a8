// Start-up decisions of the host: where the program lives, whether it runs
// headless, which URL and icon to show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The executable's folder, always ending in '/'.
std::string ExeDir();
// ExeDir + "data/garage_auto.sqlite3".
std::string DatabasePath(const std::string& exeDir);

// True when an argument after the program name, trimmed and lower-cased, is
// "--headless", "--headless-server" or "--server-only", or when the
// environment variable MORVEK_HEADLESS, upper-cased and untrimmed, is "1".
bool IsHeadlessMode(const std::vector<std::string>& args, const char* envValue);

// The port of a URL such as "http://127.0.0.1:19024/", or `defaultPort` when
// the URL has none or an unusable one.
uint16_t PortFromUrl(const std::string& url, uint16_t defaultPort);

// True when a TCP connection to 127.0.0.1:port succeeds. Nothing is sent.
bool ProbeLocalPort(uint16_t port);

// Scans the URL's port and the 15 above it until one accepts a connection or
// the budget runs out; answers "http://127.0.0.1:<port>/" or the URL unchanged.
std::string WaitForEngineUrl(const std::string& url, int budgetMs);

// "ui/app-icon.ico", else the first *.ico in the folder, else the first in
// ui/; empty when there is none. `folder` ends in '/'.
std::string FindAppIcon(const std::string& folder);

std::string EngineUrlForPort(uint16_t port);

}  // namespace host
