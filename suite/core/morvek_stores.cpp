// The eight suite JSON stores: file names, kinds and default values.
#include <sys/stat.h>

#include "suite/core/json_store.h"
#include "suite/core/morvek_manager.h"
#include "suite/core/remote_service.h"

namespace {
// Holds where a store lives under the data folder and which JSON kind (object or array) its loader
// expects.
struct TStoreInfo {
    const char* file;
    morvek_store_file::TKind kind;
};

TStoreInfo Info(TMorvekStore store) {
    using K = morvek_store_file::TKind;
    switch (store) {
        case TMorvekStore::Rbac: return {"morvek_rbac.json", K::Object};
        case TMorvekStore::Tickets: return {"morvek_tickets.json", K::Array};
        case TMorvekStore::Business: return {"morvek_business.json", K::Object};
        case TMorvekStore::Customers: return {"morvek_customers.json", K::Array};
        case TMorvekStore::Integrations: return {"morvek_integrations.json", K::Object};
        case TMorvekStore::BackupConfig: return {"morvek_backup_config.json", K::Object};
        case TMorvekStore::Notifications: return {"morvek_notifications.json", K::Array};
        case TMorvekStore::SmsLog: return {"morvek_sms_log.json", K::Array};
    }
    // Reached only for a value outside the eight enumerators.
    return {"morvek_unknown.json", K::Object};
}
}  // namespace

std::string TMorvekManager::StorePath(TMorvekStore store) const {
    return DataFolder() + Info(store).file;
}

// Rbac, Business, Integrations and BackupConfig are the Object stores in Info and get object
// defaults here; the four Array stores fall to an empty array.
TJson TMorvekManager::DefaultStoreValue(TMorvekStore store) const {
    switch (store) {
        case TMorvekStore::Rbac: return DefaultStaffAccess();
        case TMorvekStore::Integrations: return DefaultIntegrationSettings();
        case TMorvekStore::BackupConfig: return DefaultBackupConfig();
        case TMorvekStore::Business: return TJson::object();
        default: return TJson::array();
    }
}

namespace {
// Identity of a file's current content as far as stat can tell; a missing
// file has a stamp of its own.
void FileStamp(const std::string& path, long long& mtimeNs, long long& size,
               unsigned long long& inode) {
    struct stat st {};
    // A failed stat, such as for a missing file, gives mtime -1, size -1 and inode 0. No existing
    // file produces that stamp, so an entry cached for a present file cannot match a missing one.
    if (::stat(path.c_str(), &st) != 0) {
        mtimeNs = -1;
        size = -1;
        inode = 0;
        return;
    }
    // Counts nanoseconds since the epoch: tv_sec 10 and tv_nsec 5 give 10000000005.
    mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    size = static_cast<long long>(st.st_size);
    inode = static_cast<unsigned long long>(st.st_ino);
}
}  // namespace

// Serves the cached shared value while the file's mtime, size and inode still match the stamp
// taken first. Otherwise it loads through morvek_store_file::Load with the store's default. The
// result is shared read-only, so callers must copy it to change it.
std::shared_ptr<const TJson> TMorvekManager::ReadJsonStore(TMorvekStore store) const {
    TStoreInfo info = Info(store);
    auto path = DataFolder() + info.file;
    long long mtimeNs = 0, size = 0;
    unsigned long long inode = 0;
    // The stamp is taken before the cache lookup and the load, so a change made during the load
    // shows up as a mismatch below.
    FileStamp(path, mtimeNs, size, inode);
    {
        std::lock_guard lock(storeCacheMutex_);
        auto it = storeCache_.find(static_cast<int>(store));
        if (it != storeCache_.end() && it->second.valid && it->second.mtimeNs == mtimeNs &&
            it->second.size == size && it->second.inode == inode)
            return it->second.value;
    }
    // Load runs outside the lock, so readers are not serialised behind file I/O.
    auto value = std::make_shared<const TJson>(
        morvek_store_file::Load(path, info.kind, DefaultStoreValue(store)));
    // Remembered only when the file stayed as it was while being read (a
    // corrupt file is moved aside by the load, for instance).
    long long m2 = 0, s2 = 0;
    unsigned long long i2 = 0;
    FileStamp(path, m2, s2, i2);
    // If the stamp moved, the value is still returned but not cached, so the next read loads the
    // file again.
    if (m2 == mtimeNs && s2 == size && i2 == inode) {
        std::lock_guard lock(storeCacheMutex_);
        storeCache_[static_cast<int>(store)] = TStoreCacheEntry{true, mtimeNs, size, inode, value};
    }
    return value;
}

// Returns a copy that the caller may modify.
TJson TMorvekManager::LoadJsonStore(TMorvekStore store) const { return *ReadJsonStore(store); }

// Drops the cache entry before writing, so the next read reloads instead of relying on the stamp
// alone to notice the new content.
void TMorvekManager::SaveJsonStore(TMorvekStore store, const TJson& content) const {
    CreateFolders();  // the data folder may have been removed while running
    {
        std::lock_guard lock(storeCacheMutex_);
        storeCache_.erase(static_cast<int>(store));
    }
    morvek_store_file::Save(StorePath(store), content);
}

TJson TMorvekManager::DefaultIntegrationSettings() const {
    return TJson{{"paystackPublicKey", ""},
                 {"paystackSecretKey", ""},
                 {"paystackCurrency", "KES"},
                 {"paypalClientId", ""},
                 {"paypalClientSecret", ""},
                 {"paypalMode", "live"},
                 {"mspaceEndpoint", morvek_remote::DefaultMSpaceEndpoint()},
                 {"mspaceApiKey", ""},
                 {"mspaceUsername", ""},
                 {"mspaceSenderId", ""},
                 {"mspaceMethod", "POST_JSON"},
                 {"defaultSmsChannel", "mspace"},
                 {"defaultPrinter", ""},
                 {"modemPort", ""},
                 {"modemImei", ""},
                 {"modemModel", ""},
                 {"simNetwork", ""},
                 {"syncRoomCode", ""},
                 {"syncPasskey", ""},
                 {"cloudSyncEnabled", false},
                 {"lastCloudSyncAt", ""},
                 {"notificationsEnabled", true}};
}

TJson TMorvekManager::DefaultBackupConfig() const {
    std::string local = BackupsFolder();
    // Removes one trailing slash, so "/data/backups/" is stored as "/data/backups".
    if (!local.empty() && local.back() == '/') local.pop_back();
    return TJson{{"enabled", false},           {"interval", "daily"},
                 {"localFolder", local},       {"networkFolder", ""},
                 {"remoteCloudEnabled", false}, {"cloudEmail", ""},
                 {"lastCloudBackupAt", ""},    {"passphrase", ""},
                 {"keepCount", 30},            {"lastBackupAt", ""},
                 {"lastBackupStatus", "never"}, {"lastBackupMessage", ""},
                 {"lastBackupFile", ""},       {"nextBackupEpoch", 0}};
}
