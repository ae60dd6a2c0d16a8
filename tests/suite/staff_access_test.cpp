/*
 * Tests staff access. Role and user settings live in the rbac store, PIN sign-in issues session
 * tokens, and a gate checks each API call against the signed-in user's role. While staff access is
 * off, reads return defaults without writing the store and the gate lets calls through. Turning it
 * on needs an owner PIN and returns a token. Tokens are read from the query string first, then
 * from the request body. Audit entries are kept newest first.
 */
#include <regex>

#include "platform/clock.h"
#include "suite_fixture.h"

using TStaffAccess = TSuiteFixture;

// On a fresh install the config lists five system roles in a fixed order and one owner account
// without a PIN, and that owner is reported as the current user. PIN hashes never leave the server
// and no token is given.
TEST_F(TStaffAccess, FreshInstallationConfig) {
    auto r = Call("GET", "/api/morvek/rbac/config");
    ASSERT_TRUE(r.handled);
    EXPECT_EQ(r.status, 200);
    const TJson& c = r.json;
    EXPECT_EQ(c["ok"], true);
    EXPECT_EQ(c["enabled"], false);
    ASSERT_EQ(c["roles"].size(), 5u);
    std::vector<std::string> ids;
    for (auto& role : c["roles"]) ids.push_back(role["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"admin", "manager", "cashier", "accountant", "viewer"}));
    EXPECT_EQ(c["roles"][0]["allowedViews"], TJson::array({"*"}));
    EXPECT_EQ(c["roles"][4]["allowedSuiteTabs"], TJson::array());
    EXPECT_EQ(c["roles"][2]["actions"]["canCreate"], true);
    EXPECT_EQ(c["roles"][2]["actions"]["canEdit"], false);
    ASSERT_EQ(c["users"].size(), 1u);
    EXPECT_EQ(c["users"][0]["id"], "usr-admin");
    EXPECT_EQ(c["users"][0]["hasPin"], false);
    EXPECT_FALSE(c["users"][0].contains("pinHash"));
    EXPECT_EQ(c["currentUser"], c["users"][0]);
    EXPECT_EQ(c["auditLog"], TJson::array());
    EXPECT_FALSE(c.contains("token"));
    // Reading does not write the store.
    EXPECT_FALSE(folder.Exists("data/morvek_rbac.json"));
}

// Turning on staff access is refused with 422 until the owner account has a PIN. Once it is on,
// the returned token is MVKSESS- followed by 24 upper-case hex digits.
TEST_F(TStaffAccess, EnablingNeedsAdminPinAndReturnsOwnerToken) {
    auto refused = Post("/api/morvek/rbac/save", {{"enabled", true}});
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.json["error"],
              "Set a 4-8 digit PIN on your Owner / Administrator account before turning on Staff "
              "Access.");

    std::string token = EnableStaffAccess();
    EXPECT_TRUE(std::regex_match(token, std::regex("MVKSESS-[0-9A-F]{24}"))) << token;

    auto config = Call("GET", "/api/morvek/rbac/config", "_mvk_tok=" + token);
    EXPECT_EQ(config.json["enabled"], true);
    EXPECT_EQ(config.json["currentUser"]["id"], "usr-admin");
    EXPECT_EQ(config.json["currentUser"]["hasPin"], true);
    EXPECT_EQ(config.json["token"], token);
    // Only the hash is stored; no PIN in clear anywhere.
    std::string stored = folder.ReadFile("data/morvek_rbac.json");
    EXPECT_EQ(stored.find("\"pin\""), std::string::npos);
    EXPECT_EQ(stored.find("1234"), std::string::npos);
    EXPECT_NE(stored.find(manager->HashPin("usr-admin", "1234")), std::string::npos);
    EXPECT_EQ(config.raw.find("pinHash"), std::string::npos);
}

TEST_F(TStaffAccess, NoActiveAdministratorIsRefused) {
    // The only user is the admin account marked inactive, so no active administrator would remain.
    TJson users = TJson::array({{{"id", "usr-admin"}, {"roleId", "admin"}, {"active", false}}});
    auto r = Post("/api/morvek/rbac/save", {{"users", users}});
    EXPECT_EQ(r.status, 422);
    EXPECT_EQ(r.json["error"], "At least one active Owner / Administrator account must remain enabled.");
    EXPECT_FALSE(folder.Exists("data/morvek_rbac.json"));
}

// With staff access on and no token, plain reads of ordinary routes pass the gate. Changes, and
// sensitive reads such as backup status and sync export, get 401 with rbacRequired. Suite paths
// that pass the gate but have no route answer 404.
TEST_F(TStaffAccess, GateWithoutTokenAnswers401ForChanges) {
    EnableStaffAccess();
    struct {
        const char* method;
        const char* path;
        int status;  // 0: passes the gate
    } cases[] = {
        {"GET", "/api/state", 0},
        {"GET", "/api/morvek/customers", 404},  // passes the gate, no route yet
        {"POST", "/api/morvek/customers", 401},
        {"GET", "/api/morvek/backup/status", 401},
        {"GET", "/api/morvek/sync/export", 401},
        {"GET", "/api/morvek/info", 200},
        {"POST", "/api/morvek/status", 404},
        {"OPTIONS", "/api/morvek/customers", 404},
        {"POST", "/api/vehicle", 401},
    };
    for (const auto& c : cases) {
        auto r = Call(c.method, c.path);
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        if (c.status == 0) {
            EXPECT_FALSE(r.handled);
            continue;
        }
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.status == 401) {
            EXPECT_EQ(r.json["rbacRequired"], true);
            EXPECT_EQ(r.json["error"], "Please sign in with your staff account to perform this action.");
        }
    }
}

// Signed-in roles are checked per route. The cashier may create vehicles but is refused settings,
// deletes, integrations and export. The viewer is refused creation but may use the preview-style
// POST routes and plain reads.
TEST_F(TStaffAccess, CashierAndViewerRefusals) {
    EnableStaffAccess();
    // Sign-in accepts the user name in any letter case, as well as the user id.
    std::string cashier = SignIn("JANE", "1111");  // user name, letter case ignored
    std::string viewer = SignIn("usr-view", "2222");
    const std::string restricted = "This action is restricted by your administrator.";
    const std::string readOnly =
        "Your account has read-only access and cannot create or modify records.";
    struct {
        std::string token;
        const char* method;
        const char* path;
        int status;  // 0: passes the gate
        std::string error;
    } cases[] = {
        {cashier, "GET", "/api/settings", 403, restricted},
        {cashier, "DELETE", "/api/morvek/customers", 403, restricted},
        {cashier, "POST", "/api/morvek/integrations", 403, restricted},
        {cashier, "POST", "/api/vehicle", 0, ""},
        {cashier, "GET", "/api/morvek/sync/export", 403,
         "Your account does not have permission to export or download data."},
        {viewer, "POST", "/api/vehicle", 403, readOnly},
        {viewer, "POST", "/api/job-view", 0, ""},
        {viewer, "POST", "/api/report-preview", 0, ""},
        {viewer, "GET", "/api/vehicles", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto r = Call(c.method, c.path, "_mvk_tok=" + c.token);
        if (c.status == 0) {
            EXPECT_FALSE(r.handled) << r.raw;
            continue;
        }
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.json["rbacDenied"], true);
        EXPECT_EQ(r.json["error"], c.error);
    }
    // The query token wins over a body token.
    auto r = Call("POST", "/api/vehicle", "_mvk_tok=" + viewer,
                  TJson{{"_mvkToken", cashier}}.dump());
    EXPECT_EQ(r.status, 403);
    r = Call("POST", "/api/vehicle", "", TJson{{"_mvkToken", cashier}}.dump());
    EXPECT_FALSE(r.handled);
}

// A save without a token needs the admin PIN in the body. A wrong PIN or a cashier token gets 403.
// The right PIN saves, writes the audit note under the owner's name and signs the owner in. Users
// absent from the request are kept.
TEST_F(TStaffAccess, AdminPinAuthorisesSaveWithoutToken) {
    EnableStaffAccess();
    auto wrong = Post("/api/morvek/rbac/save", {{"adminPin", "9999"}, {"autoLockMinutes", 5}});
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.json["rbacDenied"], true);
    EXPECT_EQ(wrong.json["error"],
              "Administrator permission or Admin PIN is required to update users and roles.");

    auto cashierTry = Post("/api/morvek/rbac/save",
                           {{"token", SignIn("jane", "1111")}, {"autoLockMinutes", 5}});
    EXPECT_EQ(cashierTry.status, 403);

    auto ok = Post("/api/morvek/rbac/save",
                   {{"adminPin", "1234"}, {"autoLockMinutes", 5}, {"auditNote", "Lock after 5"}});
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(ok.json["autoLockMinutes"], 5);
    EXPECT_EQ(ok.json["auditLog"][0]["actor"], "Admin / Owner");
    EXPECT_EQ(ok.json["auditLog"][0]["event"], "Lock after 5");
    EXPECT_EQ(ok.json["currentUser"]["id"], "usr-admin");  // signed in by the save
    EXPECT_EQ(ok.json["users"].size(), 3u);                  // old users kept
    EXPECT_EQ(ok.json["users"][1]["hasPin"], true);
}

// Failed sign-ins are audited against the account tried: a wrong PIN gets 401 and an unknown user
// gets 404. A successful sign-in returns a session, and signing out removes it. Signing out with
// an unknown token still answers ok.
TEST_F(TStaffAccess, SignInAndOutAreAudited) {
    EnableStaffAccess();
    auto wrong = Post("/api/morvek/rbac/login", {{"userId", "usr-cash"}, {"pin", "0000"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.json["error"], "Incorrect PIN. Please try again.");
    auto missing = Post("/api/morvek/rbac/login", {{"username", "nobody"}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.json["error"], "User account not found.");

    auto login = Post("/api/morvek/rbac/login", {{"username", "jane"}, {"pin", "1111"}});
    ASSERT_EQ(login.status, 200);
    std::vector<std::string> keys;
    // Items are read in order, so this checks the order of the response keys as well as the keys
    // themselves.
    for (auto& [k, v] : login.json.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ok", "token", "user", "config"}));
    EXPECT_FALSE(login.json["user"].contains("pinHash"));
    EXPECT_EQ(login.json["config"]["currentUser"]["id"], "usr-cash");
    std::string token = login.json["token"];

    Post("/api/morvek/rbac/logout", {{"token", token}});
    auto after = Call("GET", "/api/morvek/rbac/config", "token=" + token);
    // The audit log is newest first: the sign-out, then the sign-in, then the earlier failed
    // attempt.
    const TJson& log = after.json["auditLog"];
    EXPECT_EQ(log[0]["event"], "Signed out / locked workstation");
    EXPECT_EQ(log[1]["event"], "Signed in (cashier)");
    EXPECT_EQ(log[2]["event"], "Failed PIN sign-in attempt blocked");
    EXPECT_EQ(log[2]["actor"], "Cashier Jane");
    EXPECT_TRUE(after.json["currentUser"].is_null());  // session gone
    EXPECT_EQ(Post("/api/morvek/rbac/logout", {{"token", "MVKSESS-NOPE"}}).raw, R"({"ok":true})");
}

// Of 101 entries only the newest 100 remain, newest first, so the first one posted is dropped. An
// event that is only blanks is not recorded.
TEST_F(TStaffAccess, AuditLogKeepsNewest100) {
    for (int i = 1; i <= 101; ++i)
        Post("/api/morvek/rbac/audit", {{"event", "event " + std::to_string(i)}, {"actor", "Tester"}});
    Post("/api/morvek/rbac/audit", {{"event", "   "}});  // ignored
    auto c = Call("GET", "/api/morvek/rbac/config");
    ASSERT_EQ(c.json["auditLog"].size(), 100u);
    EXPECT_EQ(c.json["auditLog"][0]["event"], "event 101");
    EXPECT_EQ(c.json["auditLog"][99]["event"], "event 2");
}

// Five wrong PINs at a pinned time lock that one account, so the sixth attempt gets 429 even with
// the right PIN. 301 seconds later, just past the 300-second lock, the right PIN works again.
TEST_F(TStaffAccess, WrongPinsLockTheAccountForFiveMinutes) {
    EnableStaffAccess();
    morvek_clock::SetFixedTime(1'700'000'000);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Post("/api/morvek/rbac/login", {{"username", "jane"}, {"pin", "0000"}}).status, 401);
    auto locked = Post("/api/morvek/rbac/login", {{"username", "jane"}, {"pin", "1111"}});
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.json["error"],
              "Too many wrong PINs. Try again in 5 minutes or ask your administrator.");
    // Another account is not affected.
    EXPECT_EQ(Post("/api/morvek/rbac/login", {{"username", "vic"}, {"pin", "2222"}}).status, 200);

    morvek_clock::SetFixedTime(1'700'000'000 + 301);
    EXPECT_EQ(Post("/api/morvek/rbac/login", {{"username", "jane"}, {"pin", "1111"}}).status, 200);
    // A correct PIN resets the count: four wrong ones do not lock again.
    for (int i = 0; i < 4; ++i)
        Post("/api/morvek/rbac/login", {{"username", "jane"}, {"pin", "0000"}});
    EXPECT_EQ(Post("/api/morvek/rbac/login", {{"username", "jane"}, {"pin", "1111"}}).status, 200);
    morvek_clock::SetFixedTime(0);

    // The lock is recorded in the audit log under the locked account's display name.
    auto c = Call("GET", "/api/morvek/rbac/config");
    bool lockAudited = false;
    for (auto& e : c.json["auditLog"])
        if (e["event"].get<std::string>().find("locked") != std::string::npos &&
            e["actor"] == "Cashier Jane")
            lockAudited = true;
    EXPECT_TRUE(lockAudited);
}

// HasPermission matches the role id in any letter case. It grants an admin-role user
// canManageUsers even with the admin role removed from the document. It denies inactive and absent
// users. With custom permissions on, the user's own actions replace the role's: the viewer role
// allows printing, yet an action left out of the custom set is denied.
TEST_F(TStaffAccess, PermissionRules) {
    TJson doc = manager->DefaultStaffAccess();
    doc["roles"].erase(0);  // the admin role removed
    TJson admin{{"id", "a"}, {"roleId", "ADMIN"}};
    TJson custom{{"id", "c"}, {"roleId", "viewer"}, {"useCustomPermissions", true},
                 {"actions", {{"canDelete", true}}}};
    TJson suspended{{"id", "s"}, {"roleId", "manager"}, {"active", false}};
    EXPECT_TRUE(TMorvekManager::HasPermission(doc, &admin, "canManageUsers"));
    EXPECT_TRUE(TMorvekManager::HasPermission(doc, &custom, "canDelete"));
    EXPECT_FALSE(TMorvekManager::HasPermission(doc, &custom, "canPrint"));
    EXPECT_FALSE(TMorvekManager::HasPermission(doc, &suspended, "canPrint"));
    EXPECT_FALSE(TMorvekManager::HasPermission(doc, nullptr, "canPrint"));
    EXPECT_NE(manager->HashPin("usr-a", "1234"), manager->HashPin("usr-b", "1234"));
    // A blank PIN hashes to an empty string, the same value stored for an account without a PIN.
    EXPECT_EQ(manager->HashPin("usr-a", "  "), "");
}

// The default document's keys, each role's members and each role's action keys come out in a fixed
// order. Every role is compared with this table. Of the owner's creation time, only its shape is
// checked.
TEST_F(TStaffAccess, DefaultRolesAndOwnerAccount) {
    TJson doc = manager->DefaultStaffAccess();
    std::vector<std::string> keys;
    for (auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "requireLoginOnStart", "autoLockMinutes",
                                              "roles", "users", "auditLog"}));
    const std::vector<std::string> actionNames{"canCreate", "canEdit", "canDelete", "canExport",
                                               "canPrint", "canViewFinancials",
                                               "canManageSettings", "canManageUsers"};
    struct {
        const char* id;
        const char* name;
        const char* description;
        bool full;
        TJson views, tabs;
        const char* actions;  // Y/- in the order of actionNames
    } roles[] = {
        {"admin", "Owner / Administrator",
         "Full unrestricted access to every screen, financial report, user management, backups & "
         "settings.",
         true, {"*"}, {"*"}, "YYYYYYYY"},
        {"manager", "Branch / Shift Manager",
         "Operational oversight, daily reports, stock & staff workflows; cannot delete backups or "
         "manage admin accounts.",
         false, {"*"}, {"customers", "hardware", "backups", "updates", "support", "about"},
         "YY-YYY--"},
        {"cashier", "Cashier / Front Desk",
         "Counter operations, sales, collections, check-ins & receipts. Hides financial reports, "
         "payouts & settings.",
         false, {"__preset_frontdesk__"}, {"customers", "hardware"}, "Y---Y---"},
        {"accountant", "Accountant / Auditor",
         "Financial oversight, reconciliation, reports & exports. Cannot alter system settings or "
         "delete records.",
         false, {"__preset_finance__"}, {"customers", "backups", "about"}, "---YYY--"},
        {"viewer", "Read-Only Viewer",
         "Inspect assigned screens only. All create, edit, delete, refund & settings actions are "
         "blocked.",
         false, {"0"}, TJson::array(), "----Y---"},
    };
    ASSERT_EQ(doc["roles"].size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const TJson& r = doc["roles"][i];
        SCOPED_TRACE(roles[i].id);
        std::vector<std::string> members;
        for (auto& [k, v] : r.items()) members.push_back(k);
        EXPECT_EQ(members, (std::vector<std::string>{"id", "name", "description", "isSystem",
                                                     "fullAccess", "allowedViews",
                                                     "allowedSuiteTabs", "actions"}));
        EXPECT_EQ(r["id"], roles[i].id);
        EXPECT_EQ(r["name"], roles[i].name);
        EXPECT_EQ(r["description"], roles[i].description);
        EXPECT_EQ(r["isSystem"], true);
        EXPECT_EQ(r["fullAccess"], roles[i].full);
        EXPECT_EQ(r["allowedViews"], roles[i].views);
        EXPECT_EQ(r["allowedSuiteTabs"], roles[i].tabs);
        std::vector<std::string> actionKeys;
        for (auto& [k, v] : r["actions"].items()) actionKeys.push_back(k);
        EXPECT_EQ(actionKeys, actionNames);
        // Each action flag is true exactly where the role's Y/- string has a Y at that position.
        for (size_t a = 0; a < 8; ++a)
            EXPECT_EQ(r["actions"][actionNames[a]], roles[i].actions[a] == 'Y') << actionNames[a];
    }
    ASSERT_EQ(doc["users"].size(), 1u);
    TJson owner = doc["users"][0];
    EXPECT_TRUE(std::regex_match(owner["createdAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    owner.erase("createdAt");
    TJson allTrue = TJson::object();
    for (const auto& a : actionNames) allTrue[a] = true;
    EXPECT_EQ(owner, (TJson{{"id", "usr-admin"}, {"name", "Admin / Owner"}, {"username", "admin"},
                            {"roleId", "admin"}, {"pinHash", ""}, {"active", true},
                            {"useCustomPermissions", false}, {"allowedViews", TJson::array({"*"})},
                            {"allowedSuiteTabs", TJson::array({"*"})}, {"actions", allTrue}}));
}

// An account with no PIN set accepts any PIN, including an empty one. The user name is trimmed and
// matched in any letter case.
TEST_F(TStaffAccess, AccountWithoutPinSignsInWithAnyPin) {
    for (const char* pin : {"", "0000", "whatever"}) {
        auto r = Post("/api/morvek/rbac/login", {{"username", " ADMIN "}, {"pin", pin}});
        EXPECT_EQ(r.status, 200) << pin;
        EXPECT_EQ(r.json["user"]["id"], "usr-admin");
        EXPECT_EQ(r.json["user"]["hasPin"], false);
    }
    auto c = Call("GET", "/api/morvek/rbac/config");
    EXPECT_EQ(c.json["auditLog"][0]["event"], "Signed in (admin)");
    EXPECT_EQ(c.json["auditLog"][0]["actor"], "Admin / Owner");
}

// Signing out with an unknown token answers ok without creating the store file.
TEST_F(TStaffAccess, SignOutOfUnknownTokenWritesNothing) {
    auto r = Post("/api/morvek/rbac/logout", {{"token", "MVKSESS-UNKNOWN"}});
    EXPECT_EQ(r.raw, R"({"ok":true})");
    EXPECT_FALSE(folder.Exists("data/morvek_rbac.json"));
}

// While staff access is off the gate passes every call. Suite paths with no route answer 404 with
// a general error.
TEST_F(TStaffAccess, GateIsOpenWhileStaffAccessIsOff) {
    struct {
        const char* method;
        const char* path;
        int status;  // 0: not handled by the suite (passes on to the workshop routes)
    } cases[] = {
        {"POST", "/api/vehicle", 0},
        {"DELETE", "/api/vehicle", 0},
        {"POST", "/api/settings", 0},
        {"GET", "/api/export-reports", 0},
        {"GET", "/api/morvek/backup/status", 404},  // passes the gate, no route here
        {"POST", "/api/morvek/backup/run-now", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto r = Call(c.method, c.path);
        if (c.status == 0) {
            EXPECT_FALSE(r.handled) << r.raw;
        } else {
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.json["error"], "Requested action is not available.");
        }
    }
}

// The hash is 64 lower-case hex digits and trims both the id and the PIN. It also depends on the
// app slug given to the manager, so another app instance hashes the same pair differently.
TEST_F(TStaffAccess, PinHashTakesTrimmedIdPinAndTheAppSlug) {
    std::string h = manager->HashPin("usr-a", "1234");
    EXPECT_TRUE(std::regex_match(h, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(manager->HashPin(" usr-a ", " 1234 "), h);
    EXPECT_NE(manager->HashPin("usr-a", "1235"), h);
    morvek_test::TTempFolder other;
    TMorvekManager otherApp("morvek-other-app", "Other", other.Path(), 1);
    EXPECT_NE(otherApp.HashPin("usr-a", "1234"), h);
}
