// A store on a temporary application folder and the engine's workshop
// dispatcher (404 for no match, 500 for anything thrown), so route tests run
// without sockets.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "api/garage_api_thread.h"
#include "api/json_body.h"
#include "api/workshop_routes.h"
#include "platform/clock.h"
#include "store/garage_db.h"
#include "tests/support/free_port.h"

namespace apitest {

using Json = nlohmann::ordered_json;

// 2025-03-14 10:00:00 UTC: document numbers and dates stay predictable.
constexpr std::time_t kFixedNow = 1741946400;

// Each test gets its own temporary folder, a new store inside it, UTC as the time zone, and a
// fixed clock.
class ApiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The time zone is set before any local-time formatting, so dates do not depend on the
        // machine running the tests.
        setenv("TZ", "UTC", 1);
        tzset();
        morvek_clock::SetFixedTime(kFixedNow);
        // mkdtemp writes over the XXXXXX in place, so the template must be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/morvek-api-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // The trailing slash matters because the store path and ctx paths are built by plain
        // concatenation.
        base_ = std::string(tmpl) + "/";
        db_ = std::make_unique<TGarageDB>(base_ + "data/garage_auto.sqlite3");
    }
    void TearDown() override {
        // The store is released before its folder is deleted.
        db_.reset();
        morvek_clock::SetFixedTime(0);
        // This overload reports errors through ec, so a failed cleanup does not throw from
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }

    // Builds the request and runs the dispatcher in-process. The response comes back just as the
    // dispatcher filled it.
    TApiResponse Call(const std::string& method, const std::string& path,
                      const std::string& body = {}, const std::string& query = {}) {
        TApiRequest request;
        request.method = method;
        request.path = path;
        request.query = query;
        request.body = body;
        TApiResponse response;
        api::TRouteContext ctx{*db_, base_, request, response};
        api::DispatchWorkshopRoute(ctx, path);
        return response;
    }
    TApiResponse Post(const std::string& path, const Json& body) {
        return Call("POST", path, body.dump());
    }
    TApiResponse Get(const std::string& path, const std::string& query = {}) {
        return Call("GET", path, {}, query);
    }
    // Throws on a body that is not JSON, which fails the test that called it.
    static Json Parse(const TApiResponse& r) { return Json::parse(r.body); }

    // Runs SQL straight on the store's connection (fixtures, fault injection).
    void Sql(const std::string& sql) {
        char* err = nullptr;
        // The message from sqlite must be copied before sqlite3_free. FAIL() then returns from
        // this function.
        if (sqlite3_exec(db_->Handle(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            FAIL() << msg << " in " << sql;
        }
    }
    long long Count(const std::string& table) {
        // Reads the n column of the single row returned.
        auto q = db_->OpenQuery("SELECT COUNT(*) AS n FROM " + table + ";");
        return q->Int("n");
    }

    // Json is ordered_json, so this lists keys in their order in the answer. The tests compare
    // that order exactly.
    static std::vector<std::string> Keys(const Json& obj) {
        std::vector<std::string> keys;
        for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
        return keys;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string base_;
    std::unique_ptr<TGarageDB> db_;
};

// The same store behind the real engine server on a loopback port.
class ServerFixture : public ApiFixture {
protected:
    // The addresses are set before the server starts, so its background pass reads them and
    // reaches nothing.
    void SetUp() override {
        // Any outside service the suite's background pass may call points at
        // a closed loopback port.
        for (const char* name : {"MORVEK_API_BASE", "MORVEK_SUITE_BASE", "MORVEK_REMOTECLOUD_BASE",
                                 "MORVEK_MSPACE_BASE", "MORVEK_MSPACE_URL"})
            setenv(name, "http://127.0.0.1:9", 1);
        ApiFixture::SetUp();
        // The server is given the same store and folder that Call uses, so HTTP and in-process
        // tests see the same data.
        server_ = std::make_unique<TGarageApiThread>(*db_, base_, testsupport::FreePort());
        server_->Start();
        port_ = server_->BoundPort();
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        // The server is stopped and joined before the base teardown releases db_, which the server
        // still refers to.
        server_->Stop();
        server_->Join();
        server_.reset();
        ApiFixture::TearDown();
    }
    std::unique_ptr<TGarageApiThread> server_;
    uint16_t port_ = 0;
};

}  // namespace apitest
