#include "suite/core/morvek_manager.h"

TMorvekManager::TMorvekManager(const std::string&, const std::string&, const std::string&,
                               uint16_t) {}
TMorvekManager::~TMorvekManager() = default;
void TMorvekManager::StartBackground() {}
bool TMorvekManager::CheckRequestOrigin(const std::map<std::string, std::string>&, int&,
                                        std::string&) {
    return true;
}
bool TMorvekManager::HandleSuiteRequest(const std::string&, const std::string&,
                                        const std::string&, const std::string&, std::string&,
                                        std::string&, int&) {
    return false;
}
void TMorvekManager::RunPendingUpdate() {}
