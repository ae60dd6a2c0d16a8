// The five staff access routes. Each runs wholly under the store lock.
#include <chrono>
#include <optional>

#include "platform/clock.h"
#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"

using morvek_text::IEquals;
using morvek_text::Lower;
using morvek_text::Trim;

namespace {
// Five wrong PINs in a row lock that account for 300 seconds.
constexpr int kMaxWrongPins = 5;
constexpr std::time_t kPinLockSeconds = 5 * 60;

// Shape of every refusal body: ok false plus an error message.
TJson Fail(const char* error) { return TJson{{"ok", false}, {"error", error}}; }

// Gives the audit actor name, falling back when the user record has no name.
std::string NameOr(const TJson& user, const std::string& fallback) {
    std::string name = JText(user, "name");
    return name.empty() ? fallback : name;
}

// Monotonic milliseconds, used only to build ids for new users. It does not follow the fixed clock
// that morvek_clock can be set to.
long long MillisSinceStart() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// The "_mvk_tok" parameter is preferred, and "token" is read only when it is blank. The query is
// parsed before the lock is taken.
TMorvekManager::TRouteAnswer TMorvekManager::RbacConfigRoute(const std::string& query) {
    std::string token = Trim(QueryParam(query, "_mvk_tok"));
    if (token.empty()) token = Trim(QueryParam(query, "token"));
    std::lock_guard<std::mutex> lock(storeLock_);
    // SessionUser inside StaffAccessConfig reads staffSessions_, which the routes here only touch
    // while holding storeLock_.
    TJson doc = LoadJsonStore(TMorvekStore::Rbac);
    return {200, StaffAccessConfig(doc, token)};
}

TMorvekManager::TRouteAnswer TMorvekManager::RbacLoginRoute(const TJson& body) {
    std::string key = Trim(JText(body, "userId"));
    // Either field is matched by FindStaffUser, first against ids, then against usernames.
    if (key.empty()) key = Trim(JText(body, "username"));
    std::string pin = Trim(JText(body, "pin"));

    std::lock_guard<std::mutex> lock(storeLock_);
    TJson doc = LoadJsonStore(TMorvekStore::Rbac);
    const TJson* found = FindStaffUser(doc, key);
    if (!found) return {404, Fail("User account not found.")};
    // A copy is taken, not a pointer into doc, because AppendAudit changes doc further down.
    TJson user = *found;
    if (!JBool(user, "active", true))
        return {403, Fail("This staff account is currently suspended. Contact your administrator.")};

    std::string userId = JText(user, "id");
    std::string actor = NameOr(user, key);
    std::string storedHash = Trim(JText(user, "pinHash"));
    // When no PIN hash is stored, the PIN is not checked and sign-in goes straight to a token.
    if (!storedHash.empty()) {
        // Lock-out against PIN guessing: per account, in memory.
        TPinFailures& failures = pinFailures_[Lower(userId)];
        std::time_t now = morvek_clock::Now();
        // While locked, every attempt is refused without checking the PIN, even a correct one, and
        // the refusal is still audited.
        if (failures.lockedUntil != 0 && now < failures.lockedUntil) {
            AppendAudit(doc, actor, "Sign-in refused: account locked after repeated wrong PINs");
            SaveJsonStore(TMorvekStore::Rbac, doc);
            return {429, Fail("Too many wrong PINs. Try again in 5 minutes or ask your "
                              "administrator.")};
        }
        // Once the lock has run out, the count restarts at zero. A lock set at t=1000 ends at
        // 1300; at t=1300, now < lockedUntil is false, so five fresh attempts are allowed.
        if (failures.lockedUntil != 0) failures = {};  // the lock has run out
        if (HashPin(userId, pin) != storedHash) {
            // Attempts one to four only raise the count. The fifth wrong PIN sets lockedUntil to
            // now + 300.
            if (++failures.count >= kMaxWrongPins) failures.lockedUntil = now + kPinLockSeconds;
            AppendAudit(doc, actor, "Failed PIN sign-in attempt blocked");
            SaveJsonStore(TMorvekStore::Rbac, doc);
            return {401, Fail("Incorrect PIN. Please try again.")};
        }
        // A correct PIN clears the record, so earlier failures do not carry over.
        pinFailures_.erase(Lower(userId));
    }

    std::string token = NewSessionToken(userId);
    // The role id appears in the audit text, with "staff" passed as the fallback.
    AppendAudit(doc, actor, "Signed in (" + JText(user, "roleId", "staff") + ")");
    SaveJsonStore(TMorvekStore::Rbac, doc);
    TJson answer{{"ok", true}, {"token", token}, {"user", PublicUserCopy(user)}};
    // The config is built with the new token, so currentUser is this user.
    answer["config"] = StaffAccessConfig(doc, token);
    return {200, std::move(answer)};
}

// The sign-out is audited only when the token resolves to an active user. The session is removed
// either way.
TMorvekManager::TRouteAnswer TMorvekManager::RbacLogoutRoute(const TJson& body) {
    std::string token = Trim(JText(body, "token"));
    std::lock_guard<std::mutex> lock(storeLock_);
    TJson doc = LoadJsonStore(TMorvekStore::Rbac);
    if (const TJson* user = SessionUser(doc, token)) {
        AppendAudit(doc, NameOr(*user, "Staff"), "Signed out / locked workstation");
        SaveJsonStore(TMorvekStore::Rbac, doc);
    }
    // The token is upper-cased to match the form in which sessions are stored.
    staffSessions_.erase(morvek_text::Upper(token));
    return {200, TJson{{"ok", true}}};
}

// An empty event does nothing and takes no lock, yet still answers ok.
TMorvekManager::TRouteAnswer TMorvekManager::RbacAuditRoute(const TJson& body) {
    std::string token = Trim(JText(body, "token"));
    std::string event = Trim(JText(body, "event"));
    if (!event.empty()) {
        std::lock_guard<std::mutex> lock(storeLock_);
        TJson doc = LoadJsonStore(TMorvekStore::Rbac);
        // An actor given in the body wins. Otherwise the session user's name is used, and
        // otherwise AppendAudit records "System".
        std::string actor = Trim(JText(body, "actor"));
        if (actor.empty())
            if (const TJson* user = SessionUser(doc, token)) actor = NameOr(*user, "Staff");
        AppendAudit(doc, actor, event);
        SaveJsonStore(TMorvekStore::Rbac, doc);
    }
    return {200, TJson{{"ok", true}}};
}

// This route changes nothing when it refuses (403 or 422). On success it replaces settings, roles
// and users from the body, or from the stored document for anything the body leaves out.
TMorvekManager::TRouteAnswer TMorvekManager::RbacSaveRoute(const TJson& body) {
    std::lock_guard<std::mutex> lock(storeLock_);
    TJson old = LoadJsonStore(TMorvekStore::Rbac);
    std::string token = Trim(JText(body, "token"));
    std::string adminPin = Trim(JText(body, "adminPin"));

    // 1-2: who is saving, and may they?
    std::optional<TJson> actor;
    if (const TJson* u = SessionUser(old, token)) actor = *u;
    // While the stored document has staff access disabled, anyone may save. Otherwise the session
    // user needs canManageUsers.
    bool allowed = !JBool(old, "enabled", false) ||
                   (actor && HasPermission(old, &*actor, "canManageUsers"));
    // Fallback check of the Admin PIN. It is tried against every active user with canManageUsers
    // and a stored hash, and the first match becomes the actor. Each hash uses that user's own id,
    // so a PIN only matches the user it was set for.
    if (!allowed && !adminPin.empty()) {
        if (const TJson* users = JArray(old, "users")) {
            for (const auto& u : *users) {
                if (!u.is_object() || !JBool(u, "active", true) ||
                    !HasPermission(old, &u, "canManageUsers"))
                    continue;
                std::string hash = Trim(JText(u, "pinHash"));
                if (!hash.empty() && HashPin(JText(u, "id"), adminPin) == hash) {
                    actor = u;
                    allowed = true;
                    break;
                }
            }
        }
    }
    if (!allowed)
        return {403, TJson{{"ok", false},
                           {"rbacDenied", true},
                           {"error", "Administrator permission or Admin PIN is required to "
                                     "update users and roles."}}};

    // 3: the new document
    TJson doc{{"enabled", JBool(body, "enabled", JBool(old, "enabled", false))},
              {"requireLoginOnStart",
               JBool(body, "requireLoginOnStart", JBool(old, "requireLoginOnStart", false))},
              {"autoLockMinutes", JInt(body, "autoLockMinutes", JInt(old, "autoLockMinutes", 0))}};
    // Roles sent in the body replace the stored list wholesale, and are not merged with it.
    if (const TJson* r = JArray(body, "roles"))
        doc["roles"] = *r;
    else if (const TJson* r2 = JArray(old, "roles"))
        doc["roles"] = *r2;
    else
        doc["roles"] = TJson::array();

    // 4: users, with PINs turned into hashes
    const TJson* source = JArray(body, "users");
    // A body without a users array keeps the stored users. They still pass through the loop, so
    // the admin checks below apply to them as well.
    if (!source) source = JArray(old, "users");
    TJson users = TJson::array();
    int activeAdmins = 0;
    bool adminHasPin = false;
    if (source) {
        for (size_t i = 0; i < source->size(); ++i) {
            const TJson& entry = (*source)[i];
            if (!entry.is_object()) continue;
            TJson copy = entry;
            std::string id = Trim(JText(copy, "id"));
            if (id.empty()) {
                // A user without an id gets "usr-<ms>-<index>", for example "usr-8123456-3". The
                // index keeps ids distinct when several new users are saved within the same
                // millisecond.
                id = "usr-" + std::to_string(MillisSinceStart()) + "-" + std::to_string(i);
                copy["id"] = id;
            }
            std::string pin = Trim(JText(copy, "pin"));
            // The plain PIN is never stored, and hasPin is only an output field of PublicUserCopy.
            copy.erase("pin");
            copy.erase("hasPin");
            std::string earlier;
            if (const TJson* prev = FindStaffUser(old, id)) earlier = Trim(JText(*prev, "pinHash"));
            // A new PIN gives a fresh hash. Otherwise a pinHash in the entry is kept, or else the
            // stored one. A client that sends back the public copy, which has no pinHash,
            // therefore keeps the PIN.
            if (!pin.empty())
                copy["pinHash"] = HashPin(id, pin);
            else if (Trim(JText(copy, "pinHash")).empty())
                copy["pinHash"] = earlier;
            // Admins are counted by roleId "admin" alone, whatever that role's fullAccess says.
            if (JBool(copy, "active", true) && IEquals(JText(copy, "roleId"), "admin")) {
                ++activeAdmins;
                if (!Trim(JText(copy, "pinHash")).empty()) adminHasPin = true;
            }
            users.push_back(std::move(copy));
        }
    }
    doc["users"] = std::move(users);

    // 5-6: refusals; nothing is saved
    if (activeAdmins == 0)
        return {422, Fail("At least one active Owner / Administrator account must remain enabled.")};
    // Turning staff access on needs at least one active admin with a PIN. Without one, a PIN-free
    // owner would be exposed once login is enforced.
    if (JBool(doc, "enabled", false) && !adminHasPin)
        return {422, Fail("Set a 4-8 digit PIN on your Owner / Administrator account before "
                          "turning on Staff Access.")};

    // 7-8: audit and save
    const TJson* log = JArray(old, "auditLog");
    // The audit trail always comes from the stored document, and the body cannot replace it.
    doc["auditLog"] = log ? *log : TJson::array();
    // With no session and no matching PIN, which is only possible while staff access is off, the
    // save is recorded as "Admin".
    std::string actorName = actor ? NameOr(*actor, "Admin") : "Admin";
    std::string note = Trim(JText(body, "auditNote"));
    if (note.empty()) note = "Updated staff users, roles & screen permissions";
    AppendAudit(doc, actorName, note);
    SaveJsonStore(TMorvekStore::Rbac, doc);

    // 9: keep the saving owner signed in after turning staff access on
    if (token.empty()) {
        // A new session is made only when no token was sent. A token that was sent is kept as it
        // is, even if it matches no session.
        if (actor)
            token = NewSessionToken(JText(*actor, "id"));
        else if (const TJson* owner = FindStaffUser(doc, "usr-admin"))
            token = NewSessionToken(JText(*owner, "id"));
    }
    return {200, StaffAccessConfig(doc, token)};
}
