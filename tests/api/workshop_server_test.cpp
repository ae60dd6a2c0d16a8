// The workshop routes through the real engine server on a loopback port.
#include <future>
#include <set>

#include "api/garage_api_thread.h"
#include "api_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/loopback_http_client.h"

namespace apitest {
namespace {

using testsupport::HttpCall;

// Uses ServerFixture's port_ and base_, so each request here goes through a real socket to the
// running server.
class WorkshopServer : public ServerFixture {};

// The client stores header names in lower case. The first parsed key being "settings" shows that
// member order also survives the trip over the wire.
TEST_F(WorkshopServer, StateAndEnvelopeHeaders) {
    auto a = HttpCall(port_, "GET", "/api/state");
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.headers["content-type"], "application/json; charset=utf-8");
    EXPECT_EQ(a.headers["connection"], "close");
    EXPECT_EQ(a.headers["cache-control"], "no-cache");
    Json s = Json::parse(a.body);
    EXPECT_EQ(s.begin().key(), "settings");
    EXPECT_EQ(s["progress"]["statusLabel"], "Add Mechanics & Parts");

    // A wrong method on a known path returns the same 404 body as an unknown route. A body that is
    // only whitespace is rejected with 400 and a generic message.
    auto missing = HttpCall(port_, "POST", "/api/state", "{}");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "{\"ok\":false,\"error\":\"Route not found.\"}");
    auto wrongMethod = HttpCall(port_, "GET", "/api/preset");
    EXPECT_EQ(wrongMethod.status, 404);
    EXPECT_EQ(wrongMethod.body, "{\"ok\":false,\"error\":\"Route not found.\"}");
    auto blank = HttpCall(port_, "POST", "/api/settings", "  ");
    EXPECT_EQ(blank.status, 400);
    EXPECT_EQ(blank.body,
              "{\"ok\":false,\"error\":\"Please check the entered details and try again.\"}");
}

// Creates part 1 first so the job card can use it: 2 x 450 + 100 custom + 1000 labour = 2000
// total.
TEST_F(WorkshopServer, JobCardViewAndExportOverHttp) {
    ASSERT_EQ(HttpCall(port_, "POST", "/api/part",
                       R"({"sku":"OF-01","partName":"Oil Filter","buyingPriceKES":300,
                           "sellingPriceKES":450,"stockQty":10})")
                  .status,
              200);
    auto opened = HttpCall(port_, "POST", "/api/job-card",
                           R"({"plateNo":"KDA 123A","partId":1,"partQty":2,"customPartsKES":100,
                               "laborFeeKES":1000})");
    ASSERT_EQ(opened.status, 200) << opened.body;
    EXPECT_EQ(Json::parse(opened.body)["totalKES"], 2000);

    // A job number with an id that does not parse still finds the card, while a call with no query
    // at all gets 404.
    auto view = HttpCall(port_, "GET", "/api/job-view?id=abc&no=JOB-2025-0001");
    ASSERT_EQ(view.status, 200);
    EXPECT_EQ(Json::parse(view.body)["plateNo"], "KDA 123A");
    EXPECT_EQ(HttpCall(port_, "GET", "/api/job-view").status, 404);

    auto report = HttpCall(port_, "GET", "/api/report-preview?kind=parts_stock");
    EXPECT_EQ(Json::parse(report.body)["type"], "parts_stock");

    // Exports are written under base_ + "exports/", so the ledger CSV stays inside this test's
    // folder.
    auto exported = HttpCall(port_, "POST", "/api/export-reports");
    ASSERT_EQ(exported.status, 200) << exported.body;
    const std::string dir = Json::parse(exported.body)["exportDir"];
    EXPECT_EQ(dir, base_ + "exports/");
    EXPECT_TRUE(std::filesystem::exists(dir + "garage_workshop_ledger.csv"));
}

// Six job cards are posted at once from separate threads. Six distinct numbers in the set and six
// stored rows show that no two requests were given the same number.
TEST_F(WorkshopServer, SimultaneousJobCardsGetDistinctNumbers) {
    constexpr int kClients = 6;
    std::vector<std::future<testsupport::THttpAnswer>> answers;
    for (int i = 0; i < kClients; ++i) {
        answers.push_back(std::async(std::launch::async, [this, i] {
            return HttpCall(port_, "POST", "/api/job-card",
                            "{\"plateNo\":\"KDA 10" + std::to_string(i) + "A\",\"laborFeeKES\":500}");
        }));
    }
    std::set<std::string> numbers;
    for (auto& f : answers) {
        auto a = f.get();
        ASSERT_EQ(a.status, 200) << a.body;
        numbers.insert(Json::parse(a.body)["jobNo"].get<std::string>());
    }
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kClients));
    EXPECT_EQ(Count("job_cards"), kClients);
}

}  // namespace
}  // namespace apitest
