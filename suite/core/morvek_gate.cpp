// The staff-access gate in front of every API request.
#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"

using morvek_text::Trim;

namespace {
// rfind from position 0 finds the prefix only at the start, so "/x/api/" does not match "/api/".
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Paths must match exactly, so "/api/state/" is not exempt.
bool IsExempt(const std::string& path) {
    static const char* const exempt[] = {
        "/api/state",          "/api/morvek/info",          "/api/morvek/status",
        "/api/morvek/sync/ping", "/api/morvek/error-report", "/api/morvek/rbac/config",
        "/api/morvek/rbac/login", "/api/morvek/rbac/logout", "/api/morvek/rbac/save",
        "/api/morvek/rbac/audit"};
    for (const char* p : exempt)
        if (path == p) return true;
    return false;
}

// A missing sign-in carries rbacRequired and a missing permission carries rbacDenied, each set to
// true beside ok false.
std::string Denied(bool required, const char* error) {
    TJson j{{"ok", false}, {required ? "rbacRequired" : "rbacDenied", true}, {"error", error}};
    return DumpJson(j);
}
}  // namespace

// Keys of the pieces between & are compared with IEquals, and the first match wins. The value is
// returned raw, so "x=1&_mvk_tok=a%20b" gives "a%20b". A key without = gives empty text, and an
// empty query is one empty piece.
std::string TMorvekManager::QueryParam(const std::string& query, const std::string& name) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string piece = query.substr(start, end - start);
        size_t eq = piece.find('=');
        std::string key = eq == std::string::npos ? piece : piece.substr(0, eq);
        if (morvek_text::IEquals(key, name))
            return eq == std::string::npos ? std::string() : piece.substr(eq + 1);
        start = end + 1;
    }
    return {};
}

bool TMorvekManager::CheckStaffAccess(const std::string& rawMethod, const std::string& path,
                                      const std::string& query, const std::string& body,
                                      std::string& answer, int& status) {
    status = 200;
    answer.clear();
    std::string method = morvek_text::Upper(Trim(rawMethod));
    // Requests outside /api/, exempt paths and OPTIONS preflights pass without reading the staff
    // store.
    if (!StartsWith(path, "/api/") || IsExempt(path) || method == "OPTIONS") return false;

    // The lock stays held to the end because SessionUser needs it. stored keeps the document alive
    // while doc refers to it.
    std::lock_guard<std::mutex> lock(storeLock_);
    std::shared_ptr<const TJson> stored = ReadJsonStore(TMorvekStore::Rbac);
    const TJson& doc = *stored;
    if (!JBool(doc, "enabled", false)) return false;

    // A token in the query wins. The body is parsed only when the query has none, and a body that
    // is not a JSON object leaves the token empty because parse is told not to throw.
    std::string token = Trim(QueryParam(query, "_mvk_tok"));
    std::string trimmedBody = Trim(body);
    if (token.empty() && !trimmedBody.empty()) {
        TJson parsed = TJson::parse(trimmedBody, nullptr, false);
        if (parsed.is_object()) token = Trim(JText(parsed, "_mvkToken"));
    }
    const TJson* user = SessionUser(doc, token);
    if (!user) {
        // Without a session, GET passes except on backup routes and the sync export; every other
        // method gets 401.
        if (method != "GET" || StartsWith(path, "/api/morvek/backup/") ||
            path == "/api/morvek/sync/export") {
            status = 401;
            answer = Denied(true, "Please sign in with your staff account to perform this action.");
            return true;
        }
        return false;
    }

    const char* needed = nullptr;
    // DELETE needs canDelete on any path, and the three settings paths need canManageSettings even
    // for GET.
    if (method == "DELETE") {
        needed = "canDelete";
    } else if (path == "/api/settings" || path == "/api/preset" ||
               path == "/api/morvek/integrations") {
        needed = "canManageSettings";
    } else if (path == "/api/morvek/business-profile" && method != "GET") {
        needed = "canManageSettings";
    } else if (path == "/api/morvek/backup/config" || path == "/api/morvek/backup/restore" ||
               path == "/api/morvek/backup/run-now") {
        needed = "canManageSettings";
    } else if (path == "/api/morvek/backup/download" || path == "/api/export-reports" ||
               path == "/api/morvek/sync/export") {
        // Either canExport or canManageSettings is enough here.
        if (HasPermission(doc, user, "canExport") || HasPermission(doc, user, "canManageSettings"))
            return false;
        status = 403;
        answer = Denied(false, "Your account does not have permission to export or download data.");
        return true;
    } else if (method == "POST" || method == "PUT") {
        // A listed fragment anywhere in the path lets the write through, e.g.
        // "/api/tickets/preview". Otherwise canCreate or canEdit is needed.
        static const char* const harmless[] = {"-view",        "preview", "status",
                                               "scan",         "check-update", "verify",
                                               "/api/morvek/open-url", "/api/morvek/notify"};
        for (const char* h : harmless)
            if (path.find(h) != std::string::npos) return false;
        if (HasPermission(doc, user, "canCreate") || HasPermission(doc, user, "canEdit"))
            return false;
        status = 403;
        answer = Denied(false, "Your account has read-only access and cannot create or modify "
                               "records.");
        return true;
    } else {
        // GET and any other method on the remaining paths pass for a signed-in user.
        return false;
    }
    if (!HasPermission(doc, user, needed)) {
        status = 403;
        answer = Denied(false, "This action is restricted by your administrator.");
        return true;
    }
    return false;
}
