// The background sync pass and the steps it drives.
#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"

void TMorvekManager::BackgroundSyncPass() {
    {
        std::lock_guard<std::mutex> lock(storeLock_);
        if (backgroundPassRunning_) return;  // dropped, not queued
        backgroundPassRunning_ = true;
    }
    // The guard's destructor clears the running mark when the pass returns or a step throws, so
    // one failed pass does not block later ones.
    struct TClearMark {
        TMorvekManager& m;
        ~TClearMark() {
            std::lock_guard<std::mutex> lock(m.storeLock_);
            m.backgroundPassRunning_ = false;
        }
    } clearMark{*this};

    SyncPendingTickets();

    std::string room, passkey;
    bool due = false;
    {
        // Settings are read under the lock, but the push runs after it is released. A push happens
        // only when sync is on and both codes are at least four characters after trimming, so a
        // room code of "ab1 " skips it.
        std::lock_guard<std::mutex> lock(storeLock_);
        TJson settings = LoadJsonStore(TMorvekStore::Integrations);
        room = morvek_text::Trim(JText(settings, "syncRoomCode"));
        passkey = morvek_text::Trim(JText(settings, "syncPasskey"));
        due = JBool(settings, "cloudSyncEnabled", false) && room.size() >= 4 &&
              passkey.size() >= 4;
    }
    if (due) CloudSyncPush(room, passkey);

    CheckForUpdates();
}

bool TMorvekManager::BackgroundPassRunning() {
    std::lock_guard<std::mutex> lock(storeLock_);
    return backgroundPassRunning_;
}
