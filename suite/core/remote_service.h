// The suite's remote web service: where it lives, how tests and operators
// point the engine elsewhere, and the paths the engine calls on it.
#pragma once
#include <string>

namespace morvek_remote {

// Default origin of the suite web service (scheme and host, no trailing slash).
inline constexpr const char* kDefaultSuiteOrigin = "https://suite.morvek.co.ke";
// Default MSpace send-text endpoint.
inline constexpr const char* kDefaultMSpaceOrigin = "https://api.mspace.co.ke";
inline constexpr const char* kMSpaceSendTextPath = "/smsapi/v2/sendtext";

// Base address for update manifests, tickets, error reports and cloud sync:
// MORVEK_API_BASE, else MORVEK_SUITE_BASE, else the default origin. One
// trailing "/" or "\" is removed from an override.
std::string SuiteServiceAddress();
// Base address for the Remote Cloud backup calls, which ignore
// MORVEK_API_BASE: MORVEK_REMOTECLOUD_BASE (for local fakes), else the default.
std::string RemoteCloudAddress();
// The default MSpace send-text address; MORVEK_MSPACE_BASE replaces its origin.
std::string DefaultMSpaceEndpoint();
// Host name of the default suite origin, as shown to the user.
std::string DefaultSuiteHost();

// Paths, appended to the base address.
std::string UpdateManifestPath(const std::string& slug, const std::string& platform,
                               const std::string& currentVersion);
inline std::string SupportTicketPath() { return "/api/suite/support-ticket"; }
inline std::string ErrorReportPath() { return "/api/suite/error-report"; }
inline std::string CloudUploadPath(const std::string& slug) {
    return "/api/suite/" + slug + "/cloud-backup/upload";
}
inline std::string CloudStatusPath(const std::string& slug) {
    return "/api/suite/" + slug + "/cloud-backup/status";
}
inline std::string CloudDownloadPath(const std::string& slug, const std::string& id) {
    return "/api/suite/" + slug + "/cloud-backup/download/" + id;
}
inline std::string CloudDeletePath(const std::string& slug, const std::string& id) {
    return "/api/suite/" + slug + "/cloud-backup/delete/" + id;
}
inline std::string CloudSyncPushPath(const std::string& slug) {
    return "/api/suite/" + slug + "/cloud-sync/push";
}

}  // namespace morvek_remote
