// The suite information answer, its masked integration view, and ping.
#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"
#include "suite/core/remote_service.h"

using morvek_text::Trim;

namespace {
// Members of the provider configuration objects that hold secrets.
constexpr const char* kProviderSecrets[] = {"apiKey", "apiSecret", "authToken", "accessToken"};

// Works on a copy. A missing or non-object member gives an empty object. Only the four listed
// members are replaced by their mask, a non-string one masked as empty text; other members stay as
// stored.
TJson MaskedProviderConfig(const TJson& settings, const char* key) {
    const TJson* stored = JObject(settings, key);
    TJson copy = stored ? *stored : TJson::object();
    for (const char* secret : kProviderSecrets) {
        auto it = copy.find(secret);
        if (it == copy.end()) continue;
        *it = TMorvekManager::MaskSecret(it->is_string() ? it->get<std::string>() : "");
    }
    return copy;
}
}  // namespace

// Each named secret appears only as a configured flag and a mask. The flag is true when the text
// is non-empty after trimming, and the mask is made from the untrimmed text. A member that is
// absent or not a string reads as the given default, e.g. paypalMode "live".
TJson TMorvekManager::IntegrationView(const TJson& s) const {
    auto secret = [&](const char* key) { return JText(s, key); };
    auto configured = [&](const char* key) { return !Trim(JText(s, key)).empty(); };
    TJson v;
    v["paystackPublicKey"] = JText(s, "paystackPublicKey");
    v["paystackSecretConfigured"] = configured("paystackSecretKey");
    v["paystackSecretMask"] = MaskSecret(secret("paystackSecretKey"));
    v["paystackCurrency"] = JText(s, "paystackCurrency", "KES");
    v["paypalClientId"] = JText(s, "paypalClientId");
    v["paypalSecretConfigured"] = configured("paypalClientSecret");
    v["paypalSecretMask"] = MaskSecret(secret("paypalClientSecret"));
    v["paypalMode"] = JText(s, "paypalMode", "live");
    v["mspaceEndpoint"] = JText(s, "mspaceEndpoint", morvek_remote::DefaultMSpaceEndpoint());
    v["mspaceApiKeyConfigured"] = configured("mspaceApiKey");
    v["mspaceApiKeyMask"] = MaskSecret(secret("mspaceApiKey"));
    v["mspaceUsername"] = JText(s, "mspaceUsername");
    v["mspaceSenderId"] = JText(s, "mspaceSenderId");
    v["mspaceMethod"] = JText(s, "mspaceMethod", "POST_JSON");
    v["smsProvider"] = JText(s, "smsProvider", "mspace");
    v["smsProviderConfig"] = MaskedProviderConfig(s, "smsProviderConfig");
    v["emailProvider"] = JText(s, "emailProvider", "resend");
    v["emailProviderConfig"] = MaskedProviderConfig(s, "emailProviderConfig");
    v["waProvider"] = JText(s, "waProvider", "direct_wa");
    v["waProviderConfig"] = MaskedProviderConfig(s, "waProviderConfig");
    v["defaultSmsChannel"] = JText(s, "defaultSmsChannel", "mspace");
    // These fields default to empty text. The room code is sent as stored, while the passkey shows
    // only as a flag.
    for (const char* key :
         {"defaultPrinter", "modemPort", "modemImei", "modemModel", "simNetwork", "syncRoomCode"})
        v[key] = JText(s, key);
    v["syncPasskeyConfigured"] = configured("syncPasskey");
    v["cloudSyncEnabled"] = JBool(s, "cloudSyncEnabled", false);
    v["lastCloudSyncAt"] = JText(s, "lastCloudSyncAt");
    v["notificationsEnabled"] = JBool(s, "notificationsEnabled", true);
    return v;
}

TJson TMorvekManager::InfoAnswer() {
    // The lock is held for the whole build, so the update state and hardware scan are read
    // together with the stores.
    std::lock_guard<std::mutex> lock(storeLock_);
    TJson a{{"ok", true},
            {"appSlug", appSlug_},
            {"appName", appName_},
            {"version", kVersion},
            {"platform", PlatformName()},
            {"machineId", machineId_},
            {"lanPhoneURL", LanPhoneUrl()}};
    // readyToRestart needs both the ready status and a pending script; the status alone reports
    // false.
    a["update"] = TJson{{"status", updateStatus_},
                        {"currentVersion", kVersion},
                        {"latestVersion", latestVersion_},
                        {"releaseNotes", releaseNotes_},
                        {"readyToRestart", updateStatus_ == "ready_to_restart" &&
                                               !pendingUpdateScript_.empty()}};
    a["integrations"] = IntegrationView(LoadJsonStore(TMorvekStore::Integrations));
    a["businessProfile"] = LoadJsonStore(TMorvekStore::Business);
    a["notifications"] = LoadJsonStore(TMorvekStore::Notifications);
    // hardwareScan_ is parsed without exceptions, and text that is not a JSON object leaves the
    // hardware member out.
    TJson hardware = TJson::parse(hardwareScan_, nullptr, false);
    if (hardware.is_object()) a["hardware"] = std::move(hardware);
    a["smsLogs"] = LoadJsonStore(TMorvekStore::SmsLog);
    a["tickets"] = LoadJsonStore(TMorvekStore::Tickets);
    return a;
}

// Takes no lock and reads no store: every field is a member set at construction or the constant
// version.
TJson TMorvekManager::PingAnswer() const {
    return TJson{{"ok", true},           {"appSlug", appSlug_}, {"appName", appName_},
                 {"version", kVersion},  {"machineId", machineId_}, {"port", port_},
                 {"lanPhoneURL", LanPhoneUrl()}};
}
