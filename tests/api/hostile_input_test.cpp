// Bad bytes from the network never crash the engine or leave the request
// lock held: after a barrage of broken requests, normal work goes on.
#include <random>

#include "api/garage_api_thread.h"
#include "api_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/loopback_http_client.h"

namespace apitest {
namespace {

using testsupport::HttpCall;
using testsupport::ParseAnswer;
using testsupport::RawExchange;

class HostileInput : public ServerFixture {
protected:
    void ExpectStillServing() {
        auto state = HttpCall(port_, "GET", "/api/state");
        ASSERT_EQ(state.status, 200);
        EXPECT_TRUE(Json::accept(state.body));
        auto saved = HttpCall(port_, "POST", "/api/settings", R"({"workshopName":"Still Here"})");
        EXPECT_EQ(saved.status, 200) << saved.body;
    }
};

TEST_F(HostileInput, BrokenJsonBodiesOnEveryPostRoute) {
    const std::string deep(200000, '[');
    const std::string bodies[] = {
        "{\"workshopName\":\"\xff\xfe\"}",       // invalid UTF-8 inside a string
        "{\"plateNo\":\"KDA",                    // truncated
        deep,                                    // nesting far beyond any real body
        "{\"a\":" + deep,                        // the same inside an object
        std::string("{\"x\":\"\0\"}", 9),        // a NUL byte
        "\xef\xbb\xbf{}",                        // byte-order mark
        "{\"qty\":1e999999}",                    // number out of range
    };
    for (const char* route : {"/api/preset", "/api/settings", "/api/mechanic", "/api/vehicle",
                              "/api/part", "/api/restock", "/api/job-card", "/api/job-complete",
                              "/api/wash-ticket", "/api/export-reports"}) {
        for (const auto& body : bodies) {
            auto a = HttpCall(port_, "POST", route, body);
            EXPECT_TRUE(a.status == 200 || a.status == 400 || a.status == 500)
                << route << " status " << a.status;
            if (a.status != 200) {
                Json j = Json::parse(a.body);  // always a valid envelope
                EXPECT_EQ(j["ok"], false);
            }
        }
    }
    ExpectStillServing();
}

TEST_F(HostileInput, MutatedRequestsFromTheWire) {
    const std::string valid =
        "POST /api/job-card?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: 44\r\n\r\n{\"plateNo\":\"KDA 123A\",\"laborFeeKES\":1000.5}";
    std::mt19937 rng(20261215);
    for (int i = 0; i < 150; ++i) {
        std::string raw = valid;
        int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = rng() % raw.size();
            switch (rng() % 3) {
                case 0: raw[at] = static_cast<char>(rng() % 256); break;
                case 1: raw.erase(at, 1 + rng() % 8); break;
                default: raw.insert(at, std::string(1 + rng() % 4, static_cast<char>(rng() % 256)));
            }
            if (raw.empty()) raw = "x";
        }
        auto answer = ParseAnswer(RawExchange(port_, raw, 3000, true));
        // Anything may come back, or nothing (a request cut short is simply
        // dropped), but never a crash.
        EXPECT_TRUE(answer.status == 0 || (answer.status >= 200 && answer.status < 600));
    }
    ExpectStillServing();
}

}  // namespace
}  // namespace apitest
