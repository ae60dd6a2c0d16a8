/*
 * Drives the manager's request router through the fixture's Call. The cases cover built-in and
 * on-disk assets and their fallbacks, and the shared 404 body for routes that are unknown or
 * called with the wrong method. They also cover rejection of unsafe browser URLs, the info report
 * with masked secrets in a fixed key order, the restart-update exit hook, a handler failure turned
 * into a 500, and how QueryParam picks a value from a raw query string.
 */
#include <sys/stat.h>

#include "suite_fixture.h"

using TSuiteRouter = TSuiteFixture;

// Order matters: the first favicon call runs before ui/app-icon.png exists and gets the built-in
// SVG, and until then /app-icon.png itself is a 404.
TEST_F(TSuiteRouter, AssetsAndFallbacks) {
    auto icon = Call("GET", "/favicon.ico");
    EXPECT_TRUE(icon.handled);
    EXPECT_EQ(icon.contentType, "image/svg+xml");
    EXPECT_NE(icon.raw.find("viewBox=\"0 0 64 64\""), std::string::npos);
    EXPECT_NE(icon.raw.find(">M</text>"), std::string::npos);

    auto png = Call("GET", "/app-icon.png");
    EXPECT_EQ(png.status, 404);
    EXPECT_EQ(png.contentType, "text/plain");
    EXPECT_EQ(png.raw, "");

    auto css = Call("GET", "/morvek-mobile-first.css");
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.raw, "/* morvek-mobile-first.css not found */");

    // Scripts are served with every LF turned into CRLF and a CRLF appended, so "a();\nb();" comes
    // back as "a();\r\nb();\r\n".
    folder.WriteFile("ui/morvek-shell.js", "a();\nb();");
    auto js = Call("GET", "/morvek-shell.js");
    EXPECT_EQ(js.contentType, "application/javascript; charset=utf-8");
    EXPECT_EQ(js.raw, "a();\r\nb();\r\n");

    // The length argument keeps the embedded zero byte, where the literal alone would stop at it.
    // Once this file exists, favicon.ico serves its 6 bytes as image/png.
    folder.WriteFile("ui/app-icon.png", std::string("\x89PNG\0x", 6));
    auto real = Call("GET", "/favicon.ico");
    EXPECT_EQ(real.contentType, "image/png");
    EXPECT_EQ(real.raw.size(), 6u);

    // handled is false, so the router does not claim plain page paths.
    EXPECT_FALSE(Call("GET", "/index.html").handled);
}

TEST_F(TSuiteRouter, UnbuiltAndUnknownSuitePathsAnswer404) {
    for (auto [method, path] : std::vector<std::pair<const char*, const char*>>{
             {"GET", "/api/morvek/backup/status"},
             {"POST", "/api/morvek/sms/send"},
             {"GET", "/api/morvek/rbac/login"},  // wrong method
             {"GET", "/api/morvek/nothing-here"}}) {
        // The malformed body does not change the answer: each route still gets the same 404 body.
        auto r = Call(method, path, "", "{not json");
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.raw, R"({"ok":false,"error":"Requested action is not available."})");
    }
}

TEST_F(TSuiteRouter, OpenUrlValidation) {
    for (const char* body : {R"j({"url":"javascript:alert(1)"})j",
                             R"j({"url":"https://example.com/$(reboot)"})j",
                             R"({"url":"https://x.test/a'b"})", R"({"url":"http://a\nb"})",
                             "", "[1,2]", "{broken"}) {
        // Each body fails either as a URL (script scheme, shell substitution, quote, newline) or
        // as JSON (empty, an array, broken text), and all of them get the same 422 body.
        auto r = Call("POST", "/api/morvek/open-url", "", body);
        EXPECT_EQ(r.status, 422) << body;
        EXPECT_EQ(r.raw,
                  R"({"ok":false,"opened":false,"error":"Invalid or unsupported browser URL."})");
    }
    // The check accepts an upper-case scheme and a query joined with &.
    EXPECT_TRUE(TMorvekManager::IsAcceptableBrowserUrl("HTTPS://example.com/pay?x=1&y=2"));
}

TEST_F(TSuiteRouter, PingInfoAndCheckUpdate) {
    auto ping = Call("GET", "/api/morvek/sync/ping");
    EXPECT_EQ(ping.json["appSlug"], "morvek-garage-auto");
    EXPECT_EQ(ping.json["appName"], "Morvek Garage: Auto & Wash");
    EXPECT_EQ(ping.json["port"], 19024);
    EXPECT_EQ(ping.json["lanPhoneURL"], manager->LanPhoneUrl());
    // 16 characters: a four-character prefix plus 12 hex digits, as TMachineIdentity checks.
    EXPECT_EQ(manager->MachineId().size(), 16u);

    // Written after construction, so info must read the settings file at request time.
    folder.WriteFile("data/morvek_integrations.json",
                     R"({"paystackSecretKey":"sk_live_1234567890","syncPasskey":"hidden-pass",
                         "smsProviderConfig":{"apiKey":"short","username":"u1"},
                         "notificationsEnabled":"yes"})");
    auto info = Call("GET", "/api/morvek/info");
    ASSERT_EQ(info.status, 200);
    std::vector<std::string> keys;
    for (auto& [k, v] : info.json.items()) keys.push_back(k);
    // The expected order is not alphabetical, so this checks the order in which info inserts its
    // keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"ok", "appSlug", "appName", "version", "platform",
                                              "machineId", "lanPhoneURL", "update", "integrations",
                                              "businessProfile", "notifications", "hardware",
                                              "smsLogs", "tickets"}));
    const TJson& in = info.json["integrations"];
    std::vector<std::string> inKeys;
    for (auto& [k, v] : in.items()) inKeys.push_back(k);
    EXPECT_EQ(inKeys,
              (std::vector<std::string>{
                  "paystackPublicKey", "paystackSecretConfigured", "paystackSecretMask",
                  "paystackCurrency", "paypalClientId", "paypalSecretConfigured",
                  "paypalSecretMask", "paypalMode", "mspaceEndpoint", "mspaceApiKeyConfigured",
                  "mspaceApiKeyMask", "mspaceUsername", "mspaceSenderId", "mspaceMethod",
                  "smsProvider", "smsProviderConfig", "emailProvider", "emailProviderConfig",
                  "waProvider", "waProviderConfig", "defaultSmsChannel", "defaultPrinter",
                  "modemPort", "modemImei", "modemModel", "simNetwork", "syncRoomCode",
                  "syncPasskeyConfigured", "cloudSyncEnabled", "lastCloudSyncAt",
                  "notificationsEnabled"}));
    EXPECT_EQ(in["paystackSecretConfigured"], true);
    // The 17-character key is masked as its first five and last four characters: "sk_li" + "..." +
    // "7890".
    EXPECT_EQ(in["paystackSecretMask"], "sk_li...7890");
    // The five-character apiKey is too short to show any part of, so it becomes eight asterisks,
    // while username passes through unchanged.
    EXPECT_EQ(in["smsProviderConfig"], (TJson{{"apiKey", "********"}, {"username", "u1"}}));
    EXPECT_EQ(in["syncPasskeyConfigured"], true);
    // The string "yes" is reported as the boolean true.
    EXPECT_EQ(in["notificationsEnabled"], true);
    EXPECT_EQ(in["paystackCurrency"], "KES");
    EXPECT_EQ(info.raw.find("hidden-pass"), std::string::npos);
    EXPECT_EQ(info.raw.find("sk_live_1234567890"), std::string::npos);
    EXPECT_EQ(info.json["update"]["status"], "up_to_date");
    EXPECT_EQ(info.json["hardware"], (TJson{{"printers", TJson::array()}, {"modems", TJson::array()}}));

    auto check = Call("POST", "/api/morvek/check-update");
    EXPECT_EQ(check.json["message"],
              "Checking suite.morvek.co.ke for latest updates in background...");
}

TEST_F(TSuiteRouter, RestartUpdateEndsTheProcess) {
    int exitCode = -1;
    // The hook replaces the real exit so the test process survives. exitCode starts at -1 to prove
    // the hook ran.
    manager->SetProcessExitHandler([&](int code) { exitCode = code; });
    Call("POST", "/api/morvek/restart-update");
    EXPECT_EQ(exitCode, 0);
}

TEST_F(TSuiteRouter, HandlerFaultBecomes500) {
    // A folder where the store file should be makes the save fail inside a handler.
    ASSERT_EQ(mkdir((folder.Path() + "data/morvek_rbac.json").c_str(), 0700), 0);
    auto r = Post("/api/morvek/rbac/audit", {{"event", "x"}});
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.json["ok"], false);
    EXPECT_TRUE(r.json["error"].is_string());
}

// The first case shows that names match regardless of case and that the first match wins. Values
// keep their percent escapes and any later '=', a bare flag gives an empty value, and a name must
// match whole, so "a" does not match "ab".
TEST(TQueryParam, FirstMatchNoDecoding) {
    struct {
        const char* query;
        const char* name;
        const char* value;
    } cases[] = {
        {"a=1&_MVK_TOK=X%20Y&_mvk_tok=second", "_mvk_tok", "X%20Y"},
        {"flag&b=2=3", "b", "2=3"},
        {"flag&b=2", "flag", ""},
        {"", "a", ""},
        {"ab=1", "a", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TMorvekManager::QueryParam(c.query, c.name), c.value);
}
