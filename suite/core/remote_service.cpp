/*
 * Resolves the remote base addresses from environment overrides, each trimmed and stripped of one
 * trailing slash, with the built-in defaults as fallback. It also builds the update-manifest path.
 * An override that is set but blank counts as unset.
 */
#include "suite/core/remote_service.h"

#include "platform/environment.h"
#include "suite/core/morvek_text.h"

namespace morvek_remote {
namespace {
std::string Override(const char* name) {
    return morvek_text::StripTrailingSlash(morvek_text::Trim(morvek_platform::GetEnv(name)));
}
}  // namespace

std::string SuiteServiceAddress() {
    std::string v = Override("MORVEK_API_BASE");
    if (v.empty()) v = Override("MORVEK_SUITE_BASE");
    return v.empty() ? kDefaultSuiteOrigin : v;
}

std::string RemoteCloudAddress() {
    std::string v = Override("MORVEK_REMOTECLOUD_BASE");
    return v.empty() ? kDefaultSuiteOrigin : v;
}

std::string DefaultMSpaceEndpoint() {
    std::string origin = Override("MORVEK_MSPACE_BASE");
    if (origin.empty()) origin = kDefaultMSpaceOrigin;
    return origin + kMSpaceSendTextPath;
}

// Drops everything up to and including "://"; without it, the origin is returned whole.
std::string DefaultSuiteHost() {
    std::string s = kDefaultSuiteOrigin;
    auto p = s.find("://");
    return p == std::string::npos ? s : s.substr(p + 3);
}

std::string UpdateManifestPath(const std::string& slug, const std::string& platform,
                               const std::string& currentVersion) {
    return "/api/suite/" + slug + "/update-manifest?os=" + platform + "&current=" +
           currentVersion;
}

}  // namespace morvek_remote
