// Staff access document: default roles and owner account, lookups,
// permissions, PIN hashes, session tokens, audit trail and the config answer.
#include <openssl/rand.h>

#include <stdexcept>

#include "platform/clock.h"
#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"

using morvek_text::IEquals;
using morvek_text::Trim;

namespace {
// Fixed twelve-character tag in front of every PIN hash (same everywhere).
constexpr const char* kPinTag = "MVKPIN-2024|";
// Cap on the audit trail: AppendAudit puts each new entry at the front and drops entries from the
// end until at most 100 remain.
constexpr size_t kAuditLimit = 100;

// The eight flags are stored in this order: create, edit, delete, export, print, financials,
// settings, users. For example, the manager's Actions(1, 1, 0, 1, 1, 1, 0, 0) grants create, edit,
// export, print and financials, and refuses delete, settings and user management. The integer
// arguments convert to bool.
TJson Actions(bool create, bool edit, bool del, bool exp, bool print, bool fin, bool settings,
              bool users) {
    return TJson{{"canCreate", create},          {"canEdit", edit},
                 {"canDelete", del},             {"canExport", exp},
                 {"canPrint", print},            {"canViewFinancials", fin},
                 {"canManageSettings", settings}, {"canManageUsers", users}};
}

// Every role built here is marked isSystem true. Views, tabs and actions are moved into the object
// rather than copied.
TJson Role(const char* id, const char* name, const char* description, bool full, TJson views,
           TJson tabs, TJson actions) {
    return TJson{{"id", id},
                 {"name", name},
                 {"description", description},
                 {"isSystem", true},
                 {"fullAccess", full},
                 {"allowedViews", std::move(views)},
                 {"allowedSuiteTabs", std::move(tabs)},
                 {"actions", std::move(actions)}};
}

// Searches in two passes, so a match on id anywhere in the list wins over a match on username. If
// one user has username "x" and another has id "x", the one with id "x" is returned. Non-object
// entries are skipped, and a missing list gives nullptr. The returned pointer points into doc, so
// it is only valid while doc is unchanged.
const TJson* FindIn(const TJson& doc, const char* list, const std::string& key,
                    bool alsoUsername) {
    const TJson* items = JArray(doc, list);
    if (!items) return nullptr;
    for (const auto& item : *items)
        if (item.is_object() && IEquals(JText(item, "id"), key)) return &item;
    if (alsoUsername)
        for (const auto& item : *items)
            if (item.is_object() && IEquals(JText(item, "username"), key)) return &item;
    return nullptr;
}
}  // namespace

// Five built-in roles, and only "admin" has fullAccess. The owner account starts with an empty
// pinHash and staff access starts disabled. Because of this, a fresh install needs no sign-in, and
// login for this account asks for no PIN until one is set.
TJson TMorvekManager::DefaultStaffAccess() const {
    TJson roles = TJson::array();
    roles.push_back(Role("admin", "Owner / Administrator",
                         "Full unrestricted access to every screen, financial report, user "
                         "management, backups & settings.",
                         true, {"*"}, {"*"}, Actions(1, 1, 1, 1, 1, 1, 1, 1)));
    roles.push_back(Role("manager", "Branch / Shift Manager",
                         "Operational oversight, daily reports, stock & staff workflows; cannot "
                         "delete backups or manage admin accounts.",
                         false, {"*"},
                         {"customers", "hardware", "backups", "updates", "support", "about"},
                         Actions(1, 1, 0, 1, 1, 1, 0, 0)));
    roles.push_back(Role("cashier", "Cashier / Front Desk",
                         "Counter operations, sales, collections, check-ins & receipts. Hides "
                         "financial reports, payouts & settings.",
                         false, {"__preset_frontdesk__"}, {"customers", "hardware"},
                         Actions(1, 0, 0, 0, 1, 0, 0, 0)));
    roles.push_back(Role("accountant", "Accountant / Auditor",
                         "Financial oversight, reconciliation, reports & exports. Cannot alter "
                         "system settings or delete records.",
                         false, {"__preset_finance__"}, {"customers", "backups", "about"},
                         Actions(0, 0, 0, 1, 1, 1, 0, 0)));
    roles.push_back(Role("viewer", "Read-Only Viewer",
                         "Inspect assigned screens only. All create, edit, delete, refund & "
                         "settings actions are blocked.",
                         false, {"0"}, TJson::array(), Actions(0, 0, 0, 0, 1, 0, 0, 0)));
    TJson admin{{"id", "usr-admin"},
                {"name", "Admin / Owner"},
                {"username", "admin"},
                {"roleId", "admin"},
                {"pinHash", ""},
                {"active", true},
                {"useCustomPermissions", false},
                {"allowedViews", {"*"}},
                {"allowedSuiteTabs", {"*"}},
                {"actions", Actions(1, 1, 1, 1, 1, 1, 1, 1)},
                {"createdAt", morvek_clock::NowText()}};
    return TJson{{"enabled", false},        {"requireLoginOnStart", false},
                 {"autoLockMinutes", 0},    {"roles", std::move(roles)},
                 {"users", TJson::array({std::move(admin)})}, {"auditLog", TJson::array()}};
}

// A blank or whitespace-only key returns nullptr, so it can never match a record whose id or
// username is empty.
const TJson* TMorvekManager::FindStaffUser(const TJson& doc, const std::string& key) {
    std::string k = Trim(key);
    if (k.empty()) return nullptr;
    return FindIn(doc, "users", k, true);
}

// Unlike FindStaffUser, the role id is not trimmed and usernames are not searched.
const TJson* TMorvekManager::FindRole(const TJson& doc, const std::string& roleId) {
    return FindIn(doc, "roles", roleId, false);
}

// Tokens are stored in upper case, so "mvksess-…" and "MVKSESS-…" find the same session.
const TJson* TMorvekManager::SessionUser(const TJson& doc, const std::string& token) {
    std::string t = morvek_text::Upper(Trim(token));
    if (t.empty()) return nullptr;
    auto it = staffSessions_.find(t);
    if (it == staffSessions_.end()) return nullptr;
    // The session keeps only the user id and resolves it against the current document. A user
    // deleted or suspended after sign-in therefore no longer has a working token.
    const TJson* user = FindStaffUser(doc, it->second);
    if (!user || !JBool(*user, "active", true)) return nullptr;
    return user;
}

// Checks are made in this order: a fullAccess role, then roleId "admin" (even if that role record
// is missing), then the user's own actions when useCustomPermissions is set, then the role's
// actions. An action name that is absent counts as denied.
bool TMorvekManager::HasPermission(const TJson& doc, const TJson* user, const std::string& name) {
    if (!doc.is_object() || !user || !user->is_object() || !JBool(*user, "active", true))
        return false;
    std::string roleId = JText(*user, "roleId");
    const TJson* role = FindRole(doc, roleId);
    if (role && JBool(*role, "fullAccess", false)) return true;
    if (IEquals(roleId, "admin")) return true;
    // If custom permissions are on but the user has no actions object, the role's actions still
    // apply.
    if (JBool(*user, "useCustomPermissions", false)) {
        if (const TJson* actions = JObject(*user, "actions"))
            return JBool(*actions, name.c_str(), false);
    }
    if (role) {
        if (const TJson* actions = JObject(*role, "actions"))
            return JBool(*actions, name.c_str(), false);
    }
    return false;
}

// A blank PIN gives an empty string, never a hash. The user id and appSlug_ are part of the hashed
// text, so the same PIN hashes differently for two users or two installs.
std::string TMorvekManager::HashPin(const std::string& userId, const std::string& pin) const {
    std::string p = Trim(pin);
    if (p.empty()) return {};
    return Sha256Hex(std::string(kPinTag) + appSlug_ + "|" + Trim(userId) + "|" + p);
}

std::string TMorvekManager::NewSessionToken(const std::string& userId) {
    // Tokens are bearer credentials: drawn from the system's CSPRNG, not
    // derived from guessable inputs.
    unsigned char bytes[12];
    // RAND_bytes returns 1 on success. Any other result throws, so a token is never built from
    // unfilled bytes.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("Could not create a session token.");
    static const char* hex = "0123456789ABCDEF";
    std::string token = "MVKSESS-";
    // Each byte becomes two upper-case hex digits, high nibble first: 0xA7 becomes "A7". Twelve
    // bytes give 24 digits after the 8-character prefix, 32 characters in all.
    for (unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    // Registering the token here is what lets SessionUser resolve it later.
    staffSessions_[token] = userId;
    return token;
}

// A document that is not an object, or whose auditLog is missing or not an array, is repaired
// before the insert. A blank actor is recorded as "System".
void TMorvekManager::AppendAudit(TJson& doc, const std::string& actor, const std::string& event) {
    if (!doc.is_object()) doc = TJson::object();
    if (!doc.contains("auditLog") || !doc["auditLog"].is_array()) doc["auditLog"] = TJson::array();
    std::string who = Trim(actor);
    TJson entry{{"ts", morvek_clock::NowText()},
                {"actor", who.empty() ? "System" : who},
                {"event", event}};
    TJson& log = doc["auditLog"];
    // Newest entries come first. With 100 entries, the insert makes 101 and the loop removes the
    // single oldest one.
    log.insert(log.begin(), std::move(entry));
    while (log.size() > kAuditLimit) log.erase(log.end() - 1);
}

// Removes the stored hash and any plain pin and reports only hasPin. A pinHash made only of
// whitespace counts as no PIN.
TJson TMorvekManager::PublicUserCopy(const TJson& user) {
    TJson copy = user;
    bool hasPin = !Trim(JText(user, "pinHash")).empty();
    copy.erase("pinHash");
    copy.erase("pin");
    copy["hasPin"] = hasPin;
    return copy;
}

// Roles and the audit log are copied whole, and users go through PublicUserCopy.
TJson TMorvekManager::StaffAccessConfig(const TJson& doc, const std::string& token) {
    bool enabled = JBool(doc, "enabled", false);
    TJson answer{{"ok", true},
                 {"enabled", enabled},
                 {"requireLoginOnStart", JBool(doc, "requireLoginOnStart", false)},
                 {"autoLockMinutes", JInt(doc, "autoLockMinutes", 0)}};
    const TJson* roles = JArray(doc, "roles");
    answer["roles"] = roles ? *roles : TJson::array();
    TJson users = TJson::array();
    if (const TJson* list = JArray(doc, "users"))
        for (const auto& u : *list)
            if (u.is_object()) users.push_back(PublicUserCopy(u));
    answer["users"] = std::move(users);
    const TJson* current = SessionUser(doc, token);
    // While staff access is disabled and there is no valid session, the owner account "usr-admin"
    // is reported as the current user.
    if (!current && !enabled) current = FindStaffUser(doc, "usr-admin");
    answer["currentUser"] = current ? PublicUserCopy(*current) : TJson(nullptr);
    const TJson* log = JArray(doc, "auditLog");
    answer["auditLog"] = log ? *log : TJson::array();
    std::string t = Trim(token);
    // The trimmed token is echoed even when it matches no session.
    if (!t.empty()) answer["token"] = t;
    return answer;
}
