// Refuses cross-site requests and requests addressed to foreign host names.
// Together these stop a web page elsewhere from driving the local engine
// through the user's browser (including DNS-rebinding tricks), while the
// interface itself, phones on the LAN (by IP) and loopback tools pass.
#include <arpa/inet.h>

#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"

using morvek_text::Lower;
using morvek_text::Trim;

namespace {
// Returns the trimmed value and sets present, so a header sent empty is told apart from an absent
// one; the lookup uses the exact key given.
std::string Header(const std::map<std::string, std::string>& headers, const char* name,
                   bool& present) {
    auto it = headers.find(name);
    present = it != headers.end();
    return present ? Trim(it->second) : std::string();
}

// Also true for an empty string, so "host:" with nothing after the colon passes as having a valid
// port.
bool AllDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Splits "host[:port]" / "[v6][:port]"; false when the form is not valid.
bool SplitHostPort(const std::string& authority, std::string& host, bool& ipv6) {
    ipv6 = false;
    // Bracketed IPv6: "[::1]:8080" gives host "::1" with ipv6 set. Anything after "]" must be
    // empty or ":" plus digits, so "[::1]x" fails.
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(1, close - 1);
        std::string rest = authority.substr(close + 1);
        ipv6 = true;
        return rest.empty() || (rest[0] == ':' && AllDigits(rest.substr(1)));
    }
    size_t colon = authority.find(':');
    // A second colon means an unbracketed IPv6 literal, which is refused.
    if (colon != std::string::npos && authority.find(':', colon + 1) != std::string::npos)
        return false;
    // With no colon, substr up to npos takes the whole authority as the host.
    host = authority.substr(0, colon);
    return colon == std::string::npos || AllDigits(authority.substr(colon + 1));
}

// "host:port" of an Origin value with the scheme's default port removed.
std::string NormalAuthority(const std::string& authority, const std::string& scheme) {
    std::string a = Lower(authority);
    // Strips only when the authority is longer than the suffix, so a bare ":80" is not emptied.
    // Example: with https, "Example.com:443" becomes "example.com", which matches a Host of
    // "example.com".
    auto strip = [&](const char* suffix) {
        std::string s = suffix;
        if (a.size() > s.size() && a.compare(a.size() - s.size(), s.size(), s) == 0)
            a.resize(a.size() - s.size());
    };
    if (scheme == "http") strip(":80");
    if (scheme == "https") strip(":443");
    return a;
}

std::string Json(const char* error) { return DumpJson(TJson{{"ok", false}, {"error", error}}); }
}  // namespace

// Accepts any dotted IPv4 literal, "localhost", and this machine's own name or that name plus
// ".local". All are compared in lower case after one trailing dot is dropped. With an empty
// hostName_ only the first two apply.
bool TMorvekManager::IsKnownHostName(const std::string& rawHost) const {
    std::string host = Lower(rawHost);
    if (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty()) return false;
    unsigned char buf[16];
    if (inet_pton(AF_INET, host.c_str(), buf) == 1) return true;
    if (host == "localhost") return true;
    std::string own = Lower(hostName_);
    return !own.empty() && (host == own || host == own + ".local");
}

bool TMorvekManager::CheckRequestOrigin(const std::map<std::string, std::string>& headers,
                                        int& status, std::string& body) {
    bool hasHost = false, hasOrigin = false;
    std::string host = Header(headers, "host", hasHost);
    std::string origin = Header(headers, "origin", hasOrigin);

    // An absent or empty Origin skips this check. An Origin without "://" (such as a literal
    // "null") leaves authority empty and is refused.
    if (hasOrigin && !origin.empty()) {
        std::string scheme, authority;
        size_t sep = origin.find("://");
        if (sep != std::string::npos) {
            scheme = Lower(origin.substr(0, sep));
            authority = origin.substr(sep + 3);
            authority = authority.substr(0, authority.find('/'));
        }
        if (authority.empty() || !hasHost ||
            NormalAuthority(authority, scheme) != NormalAuthority(host, scheme)) {
            status = 403;
            body = Json("Cross-site request refused.");
            return false;
        }
    }

    // A request with no Host header skips the name check. With one, the host part must parse and
    // be a valid IPv6 literal or a known name, else the answer is 421.
    if (hasHost) {
        std::string name;
        bool ipv6 = false;
        bool ok = SplitHostPort(host, name, ipv6);
        if (ok) {
            if (ipv6) {
                unsigned char buf[16];
                ok = inet_pton(AF_INET6, name.c_str(), buf) == 1;
            } else {
                ok = IsKnownHostName(name);
            }
        }
        if (!ok) {
            status = 421;
            body = Json("Unknown host name.");
            return false;
        }
    }
    return true;
}
