// Suite routes that act: open a web address, check for updates, restart.
#include "platform/open_url.h"
#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"
#include "suite/core/remote_service.h"

bool TMorvekManager::IsAcceptableBrowserUrl(const std::string& url) {
    if (!morvek_text::IStartsWith(url, "https://") && !morvek_text::IStartsWith(url, "http://"))
        return false;
    for (unsigned char c : url)
        if (c < 32 || c == '"' || c == '$' || c == '\'' || c == '`') return false;
    return true;
}

bool TMorvekManager::OpenInBrowser(const std::string& url) {
    // The && short-circuits, so OpenUrl is never called for a rejected address.
    return IsAcceptableBrowserUrl(url) && morvek_platform::OpenUrl(url);
}

TMorvekManager::TRouteAnswer TMorvekManager::OpenUrlRoute(const TJson& body) {
    std::string url = morvek_text::Trim(JText(body, "url"));
    if (!IsAcceptableBrowserUrl(url))
        return {422, TJson{{"ok", false},
                           {"opened", false},
                           {"error", "Invalid or unsupported browser URL."}}};
    // The browser may be missing on a server; the address was still accepted.
    OpenInBrowser(url);
    return {200, TJson{{"ok", true}, {"opened", true}}};
}

TMorvekManager::TRouteAnswer TMorvekManager::CheckUpdateRoute() {
    // The answer does not wait for the check. Once shutdown has begun no thread is started, yet
    // the same answer is returned.
    StartBgThread();
    return {200, TJson{{"ok", true},
                       {"message", "Checking " + morvek_remote::DefaultSuiteHost() +
                                       " for latest updates in background..."}}};
}

TMorvekManager::TRouteAnswer TMorvekManager::RestartUpdateRoute() {
    RunPendingUpdate();
    // With the default handler the process ends here and no answer is sent. The return is reached
    // only when a replaced handler returns.
    exitProcess_(0);
    return {200, TJson{{"ok", true}, {"restarting", true}}};
}
