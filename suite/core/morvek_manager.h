// TMorvekManager: the suite layer in front of the workshop routes.
#pragma once
#include <cstdint>
#include <map>
#include <string>

class TMorvekManager {
public:
    TMorvekManager(const std::string& appSlug, const std::string& displayName,
                   const std::string& baseFolder, uint16_t port);
    ~TMorvekManager();

    // Starts the background worker thread (first sync pass).
    void StartBackground();

    // Cross-site and host-name checks, run before the router. Returns false
    // and fills status/body when the request must be refused.
    bool CheckRequestOrigin(const std::map<std::string, std::string>& headers, int& status,
                            std::string& body);

    // The suite router: true when it handled the request.
    bool HandleSuiteRequest(const std::string& method, const std::string& path,
                            const std::string& query, const std::string& body,
                            std::string& contentType, std::string& responseBody, int& status);

    // Starts a staged update script if one is waiting.
    void RunPendingUpdate();
};
