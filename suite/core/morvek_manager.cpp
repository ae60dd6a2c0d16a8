// Construction, identity, folders and the lifetime of the background threads.
#include "suite/core/morvek_manager.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/host_name.h"
#include "platform/lan_address.h"
#include "platform/process_runner.h"
#include "suite/core/morvek_text.h"
#include "suite/core/morvek_threads.h"

namespace {
// Fixed ten-character tag in front of the identity text (same everywhere).
constexpr const char* kHardwareTag = "MORVEK-HW|";

// Creates each prefix ending in '/' plus the full path, ignoring mkdir errors such as an existing
// folder. "/srv/app/data/" makes "/srv/", "/srv/app/" and "/srv/app/data/"; i > 0 skips the root.
void MakeFolders(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i < path.size(); ++i) {
        partial += path[i];
        if ((path[i] == '/' && i > 0) || i + 1 == path.size()) mkdir(partial.c_str(), 0755);
    }
}
}  // namespace

TMorvekManager::TMorvekManager(const std::string& appSlug, const std::string& displayName,
                               const std::string& baseFolder, uint16_t port)
    : appSlug_(morvek_text::Lower(morvek_text::Trim(appSlug))),
      appName_(morvek_text::Trim(displayName)),
      baseFolder_(baseFolder),
      port_(port) {
    // The slash is added before the machine id is computed, because the id hashes baseFolder_. An
    // empty folder becomes "/".
    if (baseFolder_.empty() || baseFolder_.back() != '/') baseFolder_ += '/';
    machineId_ = ComputeMachineId();
    lanAddress_ = morvek_platform::DetectLanAddress();
    hostName_ = morvek_platform::HostName();
    // std::_Exit ends the process at once, without running destructors or atexit handlers.
    exitProcess_ = [](int code) { std::_Exit(code); };
    // The folders exist before the backup scheduler thread starts.
    CreateFolders();
    scheduler_ = std::make_unique<TMorvekBackupSchedulerThread>(*this);
    scheduler_->Start();
}

TMorvekManager::~TMorvekManager() { StopThreads(); }

void TMorvekManager::StopThreads() {
    std::vector<std::unique_ptr<TMorvekBgThread>> bg;
    {
        std::lock_guard<std::mutex> lock(bgMutex_);
        // Setting stopping_ under bgMutex_ makes later StartBgThread calls do nothing. The list is
        // swapped out so joining happens without holding the mutex.
        stopping_ = true;
        bg.swap(bgThreads_);
    }
    // Every thread is asked to end before any is waited for, so they wind down together.
    if (scheduler_) scheduler_->Terminate();
    for (auto& t : bg) t->Terminate();
    if (scheduler_) scheduler_->WaitFor();
    for (auto& t : bg) t->WaitFor();
    scheduler_.reset();
}

void TMorvekManager::StartBackground() { StartBgThread(); }

void TMorvekManager::StartBgThread() {
    std::lock_guard<std::mutex> lock(bgMutex_);
    if (stopping_) return;
    // Ended threads are joined and dropped here rather than freeing themselves,
    // so the destructor can always join whatever is still running.
    std::erase_if(bgThreads_, [](const std::unique_ptr<TMorvekBgThread>& t) {
        if (!t->Finished()) return false;
        t->WaitFor();
        return true;
    });
    auto thread = std::make_unique<TMorvekBgThread>(this);
    // A thread is kept only when it started.
    if (thread->Start()) bgThreads_.push_back(std::move(thread));
}

std::string TMorvekManager::MachineIdSource() const {
    using morvek_platform::GetEnvAnyCase;
    // Unset variables leave empty fields between the pipes, so the text always has five fields
    // after the tag.
    return std::string(kHardwareTag) + GetEnvAnyCase("COMPUTERNAME") + "|" +
           GetEnvAnyCase("HOSTNAME") + "|" + GetEnvAnyCase("USER") + "|" +
           GetEnvAnyCase("USERNAME") + "|" + baseFolder_;
}

std::string TMorvekManager::ComputeMachineId() const {
    // The first 12 hex digits, upper-cased, follow "MVM-", giving a 16-character id.
    return "MVM-" + morvek_text::Upper(Sha256Hex(MachineIdSource()).substr(0, 12));
}

std::string TMorvekManager::LanPhoneUrl() const {
    return "http://" + lanAddress_ + ":" + std::to_string(port_) + "/";
}

void TMorvekManager::CreateFolders() const {
    // A folder that cannot be created is not fatal: reads give defaults and
    // saves into it fail with an error.
    MakeFolders(DataFolder());
    MakeFolders(UpdatesFolder());
    MakeFolders(BackupsFolder());
}

std::string TMorvekManager::UpdateStatus() {
    std::lock_guard<std::mutex> lock(storeLock_);
    return updateStatus_;
}

void TMorvekManager::RunPendingUpdate() {
    std::string script;
    {
        std::lock_guard<std::mutex> lock(storeLock_);
        // The swap empties the pending script, so a second call finds nothing to run. A script
        // path that no longer exists is skipped.
        script.swap(pendingUpdateScript_);
    }
    if (script.empty() || access(script.c_str(), F_OK) != 0) return;
    morvek_platform::SpawnDetached("/bin/sh", {script});
}
