// The suite router: assets, the staff gate, then the "/api/morvek/" routes.
#include <cstdio>
#include <exception>

#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"

namespace {
constexpr const char* kJsonType = "application/json; charset=utf-8";

TJson NotAvailable() {
    return TJson{{"ok", false}, {"error", "Requested action is not available."}};
}
}  // namespace

// A blank, unparsable or non-object body becomes an empty object, so body handlers always receive
// an object. The parse runs with exceptions off, so bad JSON yields a non-object value instead of
// a throw.
TJson TMorvekManager::ParseBodyObject(const std::string& body) {
    std::string t = morvek_text::Trim(body);
    if (t.empty()) return TJson::object();
    TJson parsed = TJson::parse(t, nullptr, false);
    return parsed.is_object() ? parsed : TJson::object();
}

bool TMorvekManager::HandleSuiteRequest(const std::string& method, const std::string& path,
                                        const std::string& query, const std::string& body,
                                        std::string& contentType, std::string& responseBody,
                                        int& status) {
    // Outputs are reset first so an answered request never carries values left by the caller.
    contentType = kJsonType;
    responseBody.clear();
    status = 200;
    // A fault in a suite handler becomes a 500 answer instead of a dropped
    // connection.
    try {
        // Assets are served before the staff gate, so they load without any access check.
        if (ServeAsset(method, path, contentType, responseBody, status)) return true;

        std::string denial;
        int denialStatus = 200;
        // CheckStaffAccess returns true when it refuses; its status and body then become the
        // answer.
        if (CheckStaffAccess(method, path, query, body, denial, denialStatus)) {
            status = denialStatus;
            responseBody = denial;
            return true;
        }
        // Returning false leaves paths outside the suite prefix to the caller; every path past
        // this point is answered here.
        if (path.rfind("/api/morvek/", 0) != 0) return false;

        TRouteAnswer answer;
        // Unknown suite paths, and known paths called with the wrong method, get 404 with the
        // generic error.
        if (!RouteSuiteRequest(method, path, query, body, answer))
            answer = {404, NotAvailable()};
        status = answer.status;
        responseBody = DumpJson(answer.body);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "suite request %s %s failed: %s\n", method.c_str(), path.c_str(),
                     e.what());
    } catch (...) {
        std::fprintf(stderr, "suite request %s %s failed\n", method.c_str(), path.c_str());
    }
    // Reached only after a caught exception. The content type is set again because ServeAsset may
    // already have changed it.
    contentType = kJsonType;
    status = 500;
    responseBody = DumpJson(
        TJson{{"ok", false}, {"error", "The request could not be completed. Please try again."}});
    return true;
}

// Routes that exist so far; any other suite path answers 404 above.
bool TMorvekManager::RouteSuiteRequest(const std::string& method, const std::string& path,
                                       const std::string& query, const std::string& body,
                                       TRouteAnswer& answer) {
    // Each match assigns answer and yields true through the comma operator.
    if (method == "GET") {
        if (path == "/api/morvek/rbac/config") return answer = RbacConfigRoute(query), true;
        if (path == "/api/morvek/info") return answer = {200, InfoAnswer()}, true;
        if (path == "/api/morvek/sync/ping") return answer = {200, PingAnswer()}, true;
        return false;
    }
    // Methods other than GET and POST match nothing and end as 404.
    if (method != "POST") return false;
    if (path == "/api/morvek/check-update") return answer = CheckUpdateRoute(), true;
    if (path == "/api/morvek/restart-update") return answer = RestartUpdateRoute(), true;

    using THandler = TRouteAnswer (TMorvekManager::*)(const TJson&);
    // Maps each POST route whose handler takes the parsed JSON body to its member function; adding
    // such a route means adding one entry here.
    static const std::pair<const char*, THandler> bodyRoutes[] = {
        {"/api/morvek/open-url", &TMorvekManager::OpenUrlRoute},
        {"/api/morvek/rbac/login", &TMorvekManager::RbacLoginRoute},
        {"/api/morvek/rbac/logout", &TMorvekManager::RbacLogoutRoute},
        {"/api/morvek/rbac/save", &TMorvekManager::RbacSaveRoute},
        {"/api/morvek/rbac/audit", &TMorvekManager::RbacAuditRoute},
    };
    for (const auto& [routePath, handler] : bodyRoutes) {
        if (path != routePath) continue;
        // The body is parsed only after a path has matched.
        answer = (this->*handler)(ParseBodyObject(body));
        return true;
    }
    return false;
}
