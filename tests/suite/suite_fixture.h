// A suite manager in a temporary application folder, and a way to call its
// router the way the API server does.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "suite/core/morvek_manager.h"
#include "tests/support/temp_folder.h"

struct TSuiteReply {
    bool handled = false;
    int status = 0;
    std::string contentType;
    std::string raw;
    TJson json;
};

class TSuiteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The slug and name carry stray spaces and capitals, and the ping test expects them back
        // trimmed, with the slug lower-cased; 19024 is the port that ping reports.
        manager = std::make_unique<TMorvekManager>("Morvek-Garage-Auto ",
                                                   " Morvek Garage: Auto & Wash", folder.Path(),
                                                   19024);
    }
    // Drops the manager while the temporary folder it was given still exists.
    void TearDown() override { manager.reset(); }

    TSuiteReply Call(const std::string& method, const std::string& path,
                     const std::string& query = "", const std::string& body = "") {
        // One router answer: handled is what HandleSuiteRequest returned, while status,
        // contentType and raw are filled through its output arguments.
        TSuiteReply r;
        r.handled = manager->HandleSuiteRequest(method, path, query, body, r.contentType, r.raw,
                                                r.status);
        // Parsing is told not to throw, because many replies, such as the icon and the scripts,
        // are not JSON.
        r.json = TJson::parse(r.raw, nullptr, false);
        return r;
    }
    TSuiteReply Post(const std::string& path, const TJson& body, const std::string& query = "") {
        return Call("POST", path, query, body.dump());
    }

    // Staff access on: an owner with PIN 1234, a cashier (1111) and a viewer
    // (2222). Returns the owner's token from the enabling save.
    std::string EnableStaffAccess() {
        TJson users = TJson::array();
        users.push_back({{"id", "usr-admin"}, {"name", "Admin / Owner"}, {"username", "admin"},
                         {"roleId", "admin"}, {"pin", "1234"}, {"active", true}});
        users.push_back({{"id", "usr-cash"}, {"name", "Cashier Jane"}, {"username", "jane"},
                         {"roleId", "cashier"}, {"pin", "1111"}, {"active", true}});
        users.push_back({{"id", "usr-view"}, {"name", "Viewer Vic"}, {"username", "vic"},
                         {"roleId", "viewer"}, {"pin", "2222"}, {"active", true}});
        // One save both turns staff access on and stores the users. The EXPECT is non-fatal, so
        // after a failed save the test goes on with an empty token.
        auto r = Post("/api/morvek/rbac/save", {{"enabled", true}, {"users", users}});
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.json.value("token", "");
    }
    std::string SignIn(const std::string& username, const std::string& pin) {
        auto r = Post("/api/morvek/rbac/login", {{"username", username}, {"pin", pin}});
        EXPECT_EQ(r.status, 200) << r.raw;
        // Returns an empty string when the reply has no token field.
        return r.json.value("token", "");
    }

    // Declared before manager, so even without TearDown the manager is destroyed before the
    // folder.
    morvek_test::TTempFolder folder;
    std::unique_ptr<TMorvekManager> manager;
};
