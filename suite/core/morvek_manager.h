// TMorvekManager: the suite layer in front of the workshop routes. It owns the
// suite's JSON stores, the store lock, the staff sessions and the background
// threads, and offers the small operations every suite feature shares.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "suite/core/json_types.h"

class TMorvekBgThread;
class TMorvekBackupSchedulerThread;

// The suite's JSON stores in the data folder.
enum class TMorvekStore {
    Rbac,           // "morvek_rbac.json", object
    Tickets,        // "morvek_tickets.json", array
    Business,       // "morvek_business.json", object
    Customers,      // "morvek_customers.json", array
    Integrations,   // "morvek_integrations.json", object
    BackupConfig,   // "morvek_backup_config.json", object
    Notifications,  // "morvek_notifications.json", array
    SmsLog,         // "morvek_sms_log.json", array
};

class TMorvekManager {
public:
    static constexpr const char* kVersion = "1.2.0";

    TMorvekManager(const std::string& appSlug, const std::string& displayName,
                   const std::string& baseFolder, uint16_t port);
    ~TMorvekManager();
    TMorvekManager(const TMorvekManager&) = delete;
    TMorvekManager& operator=(const TMorvekManager&) = delete;

    // ---- identity and folders
    const std::string& AppSlug() const { return appSlug_; }
    const std::string& AppName() const { return appName_; }
    const std::string& BaseFolder() const { return baseFolder_; }
    uint16_t Port() const { return port_; }
    const std::string& MachineId() const { return machineId_; }
    const std::string& LanAddress() const { return lanAddress_; }
    std::string LanPhoneUrl() const;
    std::string DataFolder() const { return baseFolder_ + "data/"; }
    std::string UpdatesFolder() const { return baseFolder_ + "updates/"; }
    std::string BackupsFolder() const { return baseFolder_ + "backups/"; }
    std::string UiFolder() const { return baseFolder_ + "ui/"; }
    static std::string PlatformName() { return "linux-x64"; }
    // The hashed identity text, exposed so its composition can be checked.
    std::string MachineIdSource() const;

    // The store lock: held for every read-modify-write of a store, the update
    // state, the hardware scan, the pass mark and the staff sessions.
    std::mutex& StoreLock() { return storeLock_; }

    // ---- JSON stores (read fresh from disk each time; no cache)
    std::string StorePath(TMorvekStore store) const;
    TJson LoadJsonStore(TMorvekStore store) const;
    // The same content shared read-only: no copy for callers that only look.
    std::shared_ptr<const TJson> ReadJsonStore(TMorvekStore store) const;
    void SaveJsonStore(TMorvekStore store, const TJson& content) const;  // throws on failure
    TJson DefaultStoreValue(TMorvekStore store) const;
    TJson DefaultIntegrationSettings() const;
    TJson DefaultBackupConfig() const;

    // ---- shared operations
    static bool RunProgram(const std::string& program, const std::vector<std::string>& args,
                           long timeoutMs, std::string& output);
    static std::string Sha256Hex(const std::string& text);
    static std::string SuiteServiceAddress();
    static std::string MSpaceAddress(const TJson* integrationSettings);
    static std::string DigitsOnly(const std::string& text);
    static std::string MaskSecret(const std::string& text);
    static std::string UrlEncode(const std::string& text);
    static std::string XmlEscape(const std::string& text);
    static std::string NormaliseSuitePhone(const std::string& text);

    // ---- background work
    void StartBackground();  // one TMorvekBgThread (first pass after 1.2 s)
    void BackgroundSyncPass();
    bool BackgroundPassRunning();
    void RunScheduledBackupCheck();

    // ---- update state
    std::string UpdateStatus();
    void RunPendingUpdate();

    // ---- request gate and suite router
    bool CheckRequestOrigin(const std::map<std::string, std::string>& headers, int& status,
                            std::string& body);
    bool HandleSuiteRequest(const std::string& method, const std::string& path,
                            const std::string& query, const std::string& body,
                            std::string& contentType, std::string& responseBody, int& status);
    // True when denied; then `answer` and `status` hold the refusal.
    bool CheckStaffAccess(const std::string& method, const std::string& path,
                          const std::string& query, const std::string& body, std::string& answer,
                          int& status);
    static std::string QueryParam(const std::string& query, const std::string& name);
    static bool IsAcceptableBrowserUrl(const std::string& url);
    static bool OpenInBrowser(const std::string& url);
    // Replaces the process exit used by the restart route (tests).
    void SetProcessExitHandler(std::function<void(int)> handler) { exitProcess_ = std::move(handler); }

    // ---- staff access (document functions take the document read under the lock)
    TJson DefaultStaffAccess() const;
    static const TJson* FindStaffUser(const TJson& doc, const std::string& key);
    static const TJson* FindRole(const TJson& doc, const std::string& roleId);
    const TJson* SessionUser(const TJson& doc, const std::string& token);  // lock held
    static bool HasPermission(const TJson& doc, const TJson* user, const std::string& name);
    std::string HashPin(const std::string& userId, const std::string& pin) const;
    std::string NewSessionToken(const std::string& userId);  // lock held
    static void AppendAudit(TJson& doc, const std::string& actor, const std::string& event);
    TJson StaffAccessConfig(const TJson& doc, const std::string& token);  // lock held

    // ---- outbound HTTP
    bool HttpRequest(const std::string& method, const std::string& url, const std::string& body,
                     const std::string& contentType, const std::string& accept,
                     const std::vector<std::string>* extraHeaders, std::string& responseBody,
                     int& status);
    bool JsonRequest(const std::string& method, const std::string& url, const std::string& body,
                     std::string& responseBody);
    bool DownloadToFile(const std::string& url, const std::string& destination);
    static std::string FileSha256Hex(const std::string& path);

private:
    struct TRouteAnswer {
        int status = 200;
        TJson body;
    };
    struct TPinFailures {
        int count = 0;
        std::time_t lockedUntil = 0;
    };

    std::string ComputeMachineId() const;
    void CreateFolders() const;
    void StopThreads();
    void StartBgThread();

    // Steps of the background pass owned by features built separately; each
    // handles its own errors.
    void SyncPendingTickets();
    void CloudSyncPush(const std::string& roomCode, const std::string& passkey);
    void CheckForUpdates();

    // router pieces
    bool ServeAsset(const std::string& method, const std::string& path, std::string& contentType,
                    std::string& responseBody, int& status);
    bool RouteSuiteRequest(const std::string& method, const std::string& path,
                           const std::string& query, const std::string& body,
                           TRouteAnswer& answer);
    static TJson ParseBodyObject(const std::string& body);
    TJson InfoAnswer();
    TJson PingAnswer() const;
    TJson IntegrationView(const TJson& settings) const;
    TRouteAnswer OpenUrlRoute(const TJson& body);
    TRouteAnswer CheckUpdateRoute();
    TRouteAnswer RestartUpdateRoute();
    bool IsKnownHostName(const std::string& host) const;

    // staff access routes
    TRouteAnswer RbacConfigRoute(const std::string& query);
    TRouteAnswer RbacLoginRoute(const TJson& body);
    TRouteAnswer RbacLogoutRoute(const TJson& body);
    TRouteAnswer RbacSaveRoute(const TJson& body);
    TRouteAnswer RbacAuditRoute(const TJson& body);
    static TJson PublicUserCopy(const TJson& user);

    std::string appSlug_;
    std::string appName_;
    std::string baseFolder_;
    uint16_t port_;
    std::mutex storeLock_;
    std::string machineId_;
    std::string lanAddress_;
    std::string hostName_;
    // guarded by storeLock_
    std::string updateStatus_ = "up_to_date";
    std::string latestVersion_ = kVersion;
    std::string releaseNotes_;
    std::string pendingUpdateScript_;
    std::string hardwareScan_ = R"({"printers":[],"modems":[]})";
    bool backgroundPassRunning_ = false;
    std::map<std::string, std::string> staffSessions_;  // upper-cased token -> user id
    std::map<std::string, TPinFailures> pinFailures_;    // lower-cased user id
    // threads
    std::unique_ptr<TMorvekBackupSchedulerThread> scheduler_;
    std::mutex bgMutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<TMorvekBgThread>> bgThreads_;
    std::function<void(int)> exitProcess_;

    // Parsed copies of the store files, reused while the file on disk is
    // unchanged: the staff gate reads the staff document on every request.
    struct TStoreCacheEntry {
        bool valid = false;
        long long mtimeNs = 0;
        long long size = 0;
        unsigned long long inode = 0;
        std::shared_ptr<const TJson> value;
    };
    mutable std::mutex storeCacheMutex_;
    mutable std::map<int, TStoreCacheEntry> storeCache_;
};
