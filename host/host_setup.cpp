/*
 * Start-up helpers for the host, built on POSIX calls. They find the executable's folder through
 * /proc/self/exe, derive the database path from it, read the headless switch, parse a port out of
 * a URL, probe loopback ports to find where the engine listens, and locate an .ico file.
 * WaitForEngineUrl combines PortFromUrl, ProbeLocalPort and EngineUrlForPort, while FindAppIcon
 * relies on FirstIcon and FileExists. No state is kept between calls.
 */
#include "host/host_setup.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "store/garage_db.h"

namespace host {
namespace {

bool FileExists(const std::string& path) {
    struct stat st {};
    // Only regular files count, so a directory or a missing path answers false. stat follows
    // symlinks, so a link to a file counts.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithIco(const std::string& name) {
    if (name.size() < 4) return false;
    // The suffix is compared lower-cased, so "APP.ICO" matches.
    return TGarageDB::LowerAscii(name.substr(name.size() - 4)) == ".ico";
}

std::string FirstIcon(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::string found;
    // Entries come in readdir's order, not alphabetical order. `folder` must end in '/' because
    // the name is appended to it directly.
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (EndsWithIco(name) && FileExists(folder + name)) {
            found = name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::string ExeDir() {
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so the returned length n builds the string. When
    // readlink fails, the path falls back to "./".
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("./");
    // Everything up to and including the last slash is kept: "/opt/app/garage" gives "/opt/app/".
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string DatabasePath(const std::string& exeDir) {
    return exeDir + "data/garage_auto.sqlite3";
}

bool IsHeadlessMode(const std::vector<std::string>& args, const char* envValue) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Only arguments after the program name are checked, each trimmed and lower-cased, so "
        // --Headless " counts.
        std::string a = TGarageDB::LowerAscii(TGarageDB::Trim(args[i]));
        if (a == "--headless" || a == "--headless-server" || a == "--server-only") return true;
    }
    if (!envValue) return false;
    return TGarageDB::UpperAscii(envValue) == "1";
}

uint16_t PortFromUrl(const std::string& url, uint16_t defaultPort) {
    std::string rest = url;
    std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
    std::size_t colon = rest.find(':');
    if (colon == std::string::npos) return defaultPort;
    rest = rest.substr(colon + 1);
    std::size_t slash = rest.find('/');
    if (slash != std::string::npos) rest = rest.substr(0, slash);
    rest = TGarageDB::Trim(rest);
    // More than 9 characters is rejected before parsing, which keeps value*10 within long. A
    // leading sign is accepted.
    if (rest.empty() || rest.size() > 9) return defaultPort;
    long value = 0;
    std::size_t i = 0;
    if (rest[0] == '+' || rest[0] == '-') i = 1;
    if (i == rest.size()) return defaultPort;
    for (; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9') return defaultPort;
        value = value * 10 + (rest[i] - '0');
    }
    if (rest[0] == '-') value = -value;
    // "0", "-5" and "70000" all fall outside 1..65535 and return defaultPort.
    if (value < 1 || value > 65535) return defaultPort;
    return static_cast<uint16_t>(value);
}

bool ProbeLocalPort(uint16_t port) {
    // Each probe opens and closes its own socket. A refused loopback connect answers false at
    // once.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::string EngineUrlForPort(uint16_t port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

// Each round probes base through base+15 in order, then sleeps 40 ms. Only the sleeps count
// against budgetMs, so the time actually spent can be longer. Ports wrap modulo 65536. A budget of
// 0 or less probes nothing and returns url unchanged.
std::string WaitForEngineUrl(const std::string& url, int budgetMs) {
    uint16_t base = PortFromUrl(url, 19000);
    for (int elapsed = 0; elapsed < budgetMs; elapsed += 40) {
        for (int i = 0; i < 16; ++i) {
            uint16_t p = static_cast<uint16_t>((base + i) % 65536);
            if (ProbeLocalPort(p)) return EngineUrlForPort(p);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return url;
}

std::string FindAppIcon(const std::string& folder) {
    // The fixed name is tried first, then any .ico in the folder, then any in ui/.
    if (FileExists(folder + "ui/app-icon.ico")) return folder + "ui/app-icon.ico";
    std::string name = FirstIcon(folder);
    if (!name.empty()) return folder + name;
    name = FirstIcon(folder + "ui/");
    if (!name.empty()) return folder + "ui/" + name;
    return {};
}

}  // namespace host
