// Job cards and wash tickets over the route table, with their documents.
#include "api_fixture.h"

namespace apitest {
namespace {

// SetUp creates mechanic 1 at 15 %, a wash attendant (id 2) at 20 %, and part 1, bought at 300,
// sold at 450, with 10 in stock. Tests use these ids directly.
class DocumentRoutes : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        ASSERT_EQ(Post("/api/mechanic", {{"fullName", "Jane Wanjiru"}, {"commissionPct", 15}}).status,
                  200);
        ASSERT_EQ(Post("/api/mechanic", {{"fullName", "Akinyi Wash"}, {"role", "Wash Attendant"},
                                         {"commissionPct", 20}})
                      .status,
                  200);
        ASSERT_EQ(Post("/api/part", {{"sku", "OF-01"}, {"partName", "Oil Filter"},
                                     {"buyingPriceKES", 300}, {"sellingPriceKES", 450},
                                     {"stockQty", 10}})
                      .status,
                  200);
    }
    // Keys in extra replace the defaults with the same name. The defaults use two units of part 1,
    // 100 in custom parts and 1000 labour.
    Json OpenCard(const Json& extra = Json::object()) {
        Json body = {{"plateNo", "kda 123a"}, {"makeModel", "Toyota Axio"},
                     {"ownerName", "Peter Kamau"}, {"ownerPhone", "0712345678"},
                     {"mileageKm", 45000}, {"mechanicId", 1}, {"partId", 1}, {"partQty", 2},
                     {"customPartsKES", 100}, {"laborFeeKES", 1000}, {"status", "In Bay"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
        TApiResponse r = Post("/api/job-card", body);
        EXPECT_EQ(r.status, 200) << r.body;
        return Parse(r);
    }
    // Returns the line from prefix up to the CRLF, which is not included, or an empty string when
    // prefix is absent.
    static std::string Line(const std::string& text, const std::string& prefix) {
        size_t at = text.find(prefix);
        if (at == std::string::npos) return {};
        size_t end = text.find("\r\n", at);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
};

TEST_F(DocumentRoutes, MoneyExampleAgreesInEveryDocument) {
    Json opened = OpenCard();
    EXPECT_EQ(Keys(opened), (std::vector<std::string>{
                                "ok", "id", "jobId", "jobNo", "status", "partsTotalKES",
                                "laborFeeKES", "totalKES", "mechanicCommissionKES", "jobHTML",
                                "thermal80mm", "whatsappText"}));
    EXPECT_EQ(opened["ok"], true);
    EXPECT_EQ(opened["id"], 1);
    EXPECT_EQ(opened["jobId"], 1);
    EXPECT_EQ(opened["jobNo"], "JOB-2025-0001");
    EXPECT_EQ(opened["status"], "In Bay");
    EXPECT_EQ(opened["partsTotalKES"], 1000);
    EXPECT_EQ(opened["laborFeeKES"], 1000);
    EXPECT_EQ(opened["totalKES"], 2000);
    EXPECT_EQ(opened["mechanicCommissionKES"], 150);
    TPartRecord part;
    ASSERT_TRUE(db_->LoadPart(1, part));
    // Opening the card takes the two units out of stock: 10 − 2 = 8.
    EXPECT_EQ(part.stock_qty, 8);

    // The reference is normalised to "QK7X912" (upper case, spaces and dashes dropped). With no
    // mode given, the default payment mode is stored.
    TApiResponse r = Post("/api/job-complete", {{"id", 1}, {"paymentRef", "qk7 x91-2"}});
    ASSERT_EQ(r.status, 200) << r.body;
    Json released = Parse(r);
    EXPECT_EQ(Keys(released), (std::vector<std::string>{"ok", "id", "jobNo", "status", "totalKES",
                                                        "mechanicCommissionKES", "jobHTML",
                                                        "thermal80mm", "whatsappText"}));
    EXPECT_EQ(released["status"], "Released");
    EXPECT_EQ(released["totalKES"], 2000);

    const std::string total = TGarageDB::FormatKes(2000);  // "KES 2,000.00"
    const std::string html = released["jobHTML"];
    EXPECT_NE(html.find("GARAGE TAX INVOICE &amp; GATE RELEASE"), std::string::npos);
    EXPECT_NE(html.find(total), std::string::npos);
    EXPECT_NE(html.find("VAT (16% Included):"), std::string::npos);
    EXPECT_NE(html.find(TGarageDB::FormatKes(275.86)), std::string::npos);
    EXPECT_NE(html.find(TGarageDB::FormatKes(1724.14)), std::string::npos);  // ex-VAT
    EXPECT_NE(html.find(TGarageDB::AmountInWords(2000)), std::string::npos);
    EXPECT_NE(html.find("AUTHORIZED FOR EXIT"), std::string::npos);

    const std::string slip = released["thermal80mm"];
    const std::string totalLine = Line(slip, "TOTAL DUE (KES):");
    // Slip lines are 42 characters wide and the amount is right-aligned, so the total ends exactly
    // at the last column.
    ASSERT_EQ(totalLine.size(), 42u) << slip;
    EXPECT_EQ(totalLine.substr(42 - total.size()), total);
    EXPECT_NE(Line(slip, "VAT 16% Included:").find(TGarageDB::FormatKes(275.86)), std::string::npos);
    // The part line shows the line amount, 2 × 450 = 900.
    EXPECT_NE(Line(slip, "2x Oil Filter").find(TGarageDB::FormatKes(900)), std::string::npos);

    const std::string message = released["whatsappText"];
    EXPECT_NE(message.find("has been completed and released"), std::string::npos);
    EXPECT_NE(message.find("Total Invoice: " + total + " (Parts: " + TGarageDB::FormatKes(1000) +
                           ", Labor: " + TGarageDB::FormatKes(1000) + ")."),
              std::string::npos)
        << message;

    // The store agrees, and so does the dashboard.
    TJobCardRecord card;
    ASSERT_TRUE(db_->LoadJobCard(1, card));
    EXPECT_EQ(card.vat_amount_kes, 275.86);
    EXPECT_EQ(card.gross_profit_kes, 1250);
    EXPECT_EQ(card.payment_mode, "M-Pesa");
    EXPECT_EQ(card.payment_ref, "QK7X912");
    // The dashboard totals have only this one released card to count.
    Json state = Parse(Get("/api/state"));
    EXPECT_EQ(state["kpis"]["releasedJobRevenueKES"], 2000);
    EXPECT_EQ(state["kpis"]["totalVatKES"], 275.86);
    EXPECT_EQ(state["kpis"]["netWorkshopProfitKES"], 1250);
}

TEST_F(DocumentRoutes, OpeningAliasesAndRefusals) {
    // partId 0 means no part, and a null customPartsKES falls back to 0, so parts come to 0.
    Json card = OpenCard({{"partId", 0}, {"customPartsKES", nullptr}});  // wrong type: default
    EXPECT_EQ(card["partsTotalKES"], 0);
    // Aliases are accepted, and a parts total is taken directly: 2500 + 500 = 3000. With no status
    // given, the card opens as "Diagnosing".
    Json body = {{"plate", "KDC 555C"}, {"partsTotalKES", 2500}, {"laborFee", 500}};
    TApiResponse r = Post("/api/job-card", body);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(Parse(r)["partsTotalKES"], 2500);
    EXPECT_EQ(Parse(r)["totalKES"], 3000);
    EXPECT_EQ(Parse(r)["status"], "Diagnosing");

    const struct {
        Json body;
        std::string message;
    } refusals[] = {
        {{{"plateNo", "K"}}, "Please enter a valid vehicle number plate (e.g. KDA 123A)."},
        {{{"plateNo", "KDA 123A"}, {"laborFeeKES", -5}}, "Labor fee cannot be negative."},
        {{{"plateNo", "KDA 123A"}, {"partId", 1}, {"partQty", 11}},
         "NEGATIVE-STOCK SHIELD: Only 10 in stock for Oil Filter (OF-01); requested 11."},
        {{{"plateNo", "KDA 123A"}, {"partId", 77}},
         "Selected spare part was not found in store inventory."},
    };
    // All refusals answer 400, and the unchanged count shows none of them wrote a card.
    const long long cards = Count("job_cards");
    for (const auto& c : refusals) {
        TApiResponse refused = Post("/api/job-card", c.body);
        EXPECT_EQ(refused.status, 400) << c.body.dump();
        EXPECT_EQ(refused.body, api::ErrorBody(c.message));
    }
    EXPECT_EQ(Count("job_cards"), cards);
}

TEST_F(DocumentRoutes, ReleaseDefaultsAndShields) {
    OpenCard();
    // "jobId" is accepted as an alias for "id" here.
    TApiResponse r = Post("/api/job-complete", {{"jobId", 1}});
    ASSERT_EQ(r.status, 200) << r.body;
    TJobCardRecord card;
    ASSERT_TRUE(db_->LoadJobCard(1, card));
    EXPECT_EQ(card.status, "Released");
    EXPECT_EQ(card.payment_mode, "M-Pesa");
    EXPECT_EQ(card.total_kes, 2000);

    // A card already released cannot be released a second time.
    TApiResponse again = Post("/api/job-complete", {{"id", 1}});
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.body, api::ErrorBody("DOUBLE-RELEASE SHIELD: Job card JOB-2025-0001 is "
                                         "already completed and released."));
    TApiResponse noId = Post("/api/job-complete", {{"status", "Released"}});
    EXPECT_EQ(noId.body, api::ErrorBody("Job card was not found."));

    // Release aliases differ from opening: "partsTotalKES" is ignored here,
    // "notes" wins over "diagnosticNotes".
    OpenCard({{"plateNo", "KDE 444E"}, {"partId", 0}, {"diagnosticNotes", "Brake noise"}});
    // extraPartsKES replaces the card's custom parts (100 becomes 50), so the total is 50 + 1000 =
    // 1050. The notes are appended to the opening notes with " | " between them.
    r = Post("/api/job-complete", {{"id", 2}, {"status", "Ready"}, {"partsTotalKES", 9999},
                                   {"extraPartsKES", 50}, {"notes", "Pads replaced"},
                                   {"diagnosticNotes", "ignored"}});
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_TRUE(db_->LoadJobCard(2, card));
    EXPECT_EQ(card.status, "Ready");
    EXPECT_EQ(card.custom_parts_kes, 50);
    EXPECT_EQ(card.total_kes, 1050);
    EXPECT_EQ(card.diagnostic_notes, "Brake noise | Pads replaced");
    EXPECT_NE(Parse(r)["whatsappText"].get<std::string>().find("is READY for pickup"),
              std::string::npos);
}

// A numeric id above zero decides on its own, so "id=99" fails even with a valid number. A bad or
// zero id falls back to "no", which is trimmed. The parameter name matches in any case.
TEST_F(DocumentRoutes, JobViewLookups) {
    OpenCard();
    const struct {
        const char* query;
        int status;
    } cases[] = {
        {"id=1", 200},
        {"id=abc&no=JOB-2025-0001", 200},
        {"no=%20JOB-2025-0001%20", 200},
        {"ID=1", 200},
        {"id=99&no=JOB-2025-0001", 404},  // an id decides alone
        {"", 404},
        {"id=0&no=", 404},
        {"no=JOB-2025-9999", 404},
    };
    for (const auto& c : cases) {
        TApiResponse r = Get("/api/job-view", c.query);
        EXPECT_EQ(r.status, c.status) << c.query;
        if (c.status == 404) {
            EXPECT_EQ(r.body, "{\"ok\":false,\"error\":\"Job card not found.\"}");
            continue;
        }
        Json j = Parse(r);
        EXPECT_EQ(Keys(j), (std::vector<std::string>{"ok", "id", "jobNo", "plateNo", "ownerPhone",
                                                     "status", "jobHTML", "thermal80mm",
                                                     "whatsappText"}));
        EXPECT_EQ(j["plateNo"], "KDA 123A");
        // Plates are stored in upper case and phones in the international form shown.
        EXPECT_EQ(j["ownerPhone"], "+254712345678");
        EXPECT_NE(j["jobHTML"].get<std::string>().find("WORKSHOP JOB CARD (IN BAY)"),
                  std::string::npos);
    }
}

TEST_F(DocumentRoutes, WashTicketAndView) {
    // Aliases are used for plate, class, package and price. The commission is 20 % of 500, which
    // is 100, and VAT included is 500 × 16 / 116 = 68.97.
    TApiResponse r = Post("/api/wash-ticket", {{"plate", "kbz 900x"}, {"class", "SUV"},
                                               {"package", "Full Valet"}, {"mechanicId", 2},
                                               {"amountKES", 500}, {"paymentMode", "paybill"}});
    ASSERT_EQ(r.status, 200) << r.body;
    Json t = Parse(r);
    EXPECT_EQ(Keys(t), (std::vector<std::string>{"ok", "id", "ticketNo", "priceKES",
                                                 "commissionKES", "ticketHTML", "thermal80mm"}));
    EXPECT_EQ(t["ticketNo"], "WSH-2025-0001");
    EXPECT_EQ(t["priceKES"], 500);
    EXPECT_EQ(t["commissionKES"], 100);
    EXPECT_NE(t["ticketHTML"].get<std::string>().find(TGarageDB::FormatKes(68.97)),
              std::string::npos);
    EXPECT_NE(Line(t["thermal80mm"], "AMOUNT PAID:").find(TGarageDB::FormatKes(500)),
              std::string::npos);
    TWashTicketRecord ticket;
    ASSERT_TRUE(db_->LoadWashTicket(1, ticket));
    // The "paybill" mode is stored under the same mode name as the job card default.
    EXPECT_EQ(ticket.payment_mode, "M-Pesa");
    EXPECT_EQ(ticket.attendant_name, "Akinyi Wash");

    // An id that is not a number ("x") falls back to the ticket number.
    for (const char* q : {"id=1", "no=WSH-2025-0001", "id=x&no=WSH-2025-0001"}) {
        TApiResponse v = Get("/api/wash-view", q);
        ASSERT_EQ(v.status, 200) << q;
        EXPECT_EQ(Keys(Parse(v)), (std::vector<std::string>{"ok", "id", "ticketNo", "ticketHTML",
                                                             "thermal80mm"}));
    }
    for (const char* q : {"", "id=2", "no=WSH-2025-0002"}) {
        TApiResponse v = Get("/api/wash-view", q);
        EXPECT_EQ(v.status, 404) << q;
        EXPECT_EQ(v.body, "{\"ok\":false,\"error\":\"Wash ticket not found.\"}");
    }
    // Without a price, the ticket is refused rather than saved at zero.
    TApiResponse zero = Post("/api/wash-ticket", {{"plateNo", "KBZ 900X"}});
    EXPECT_EQ(zero.body, api::ErrorBody("Wash ticket price must be greater than KES 0.00."));
}

TEST_F(DocumentRoutes, RefusalWithQuotesIsAValidErrorAnswer) {
    ASSERT_EQ(Post("/api/part", {{"sku", "WB-9"}, {"partName", "Wiper \"Aero\" Blade"},
                                 {"sellingPriceKES", 900}, {"stockQty", 1}})
                  .status,
              200);
    // Part 2 has one unit and three are asked for. The name's quotes must come back escaped, so
    // the body still parses with only ok and error.
    TApiResponse r = Post("/api/job-card", {{"plateNo", "KDA 123A"}, {"partId", 2}, {"partQty", 3}});
    EXPECT_EQ(r.status, 400);
    Json j = Parse(r);
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"ok", "error"}));
    EXPECT_EQ(j["error"],
              "NEGATIVE-STOCK SHIELD: Only 1 in stock for Wiper \"Aero\" Blade (WB-9); requested 3.");
}

TEST_F(DocumentRoutes, DuplicatePaymentReferenceAcrossDocuments) {
    // The "paid" status makes the card record its payment reference.
    OpenCard({{"status", "paid"}, {"paymentRef", "qk7 x91-2"}});
    // "qk7 x91 2" normalises to the same code as "qk7 x91-2", so the ticket is refused and no
    // ticket is written.
    TApiResponse r = Post("/api/wash-ticket",
                          {{"plateNo", "KBZ 900X"}, {"priceKES", 500}, {"paymentRef", "qk7 x91 2"}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, api::ErrorBody("DUPLICATE PAYMENT REF: Code QK7X912 was already recorded "
                                     "on JOB-2025-0001."));
    EXPECT_EQ(Count("wash_tickets"), 0);
}

TEST_F(DocumentRoutes, FailedWriteLeavesNothingBehind) {
    // A database failure in the middle of the store's unit of work: the
    // vehicle upsert and stock deduction that ran before it must not survive.
    Sql("CREATE TRIGGER no_cards BEFORE INSERT ON job_cards BEGIN "
        "SELECT RAISE(ABORT, 'disk \"full\"\nretry'); END;");
    Sql("CREATE TRIGGER no_tickets BEFORE INSERT ON wash_tickets BEGIN "
        "SELECT RAISE(ABORT, 'locked'); END;");
    TApiResponse r = Post("/api/job-card", {{"plateNo", "KDA 123A"}, {"partId", 1},
                                            {"partQty", 2}, {"laborFeeKES", 100}});
    EXPECT_EQ(r.status, 500);
    Json j = Parse(r);  // a message with a quote and a line break is still valid JSON
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"ok", "error"}));
    EXPECT_NE(j["error"].get<std::string>().find("disk \"full\"\nretry"), std::string::npos);
    r = Post("/api/wash-ticket", {{"plateNo", "KBZ 900X"}, {"priceKES", 500}, {"mechanicId", 2}});
    EXPECT_EQ(r.status, 500);

    // The whole unit of work was undone: no vehicle, stock back at 10, nothing used, and no wash
    // counted for the attendant.
    EXPECT_EQ(Count("vehicles"), 0);
    TPartRecord part;
    ASSERT_TRUE(db_->LoadPart(1, part));
    EXPECT_EQ(part.stock_qty, 10);
    EXPECT_EQ(part.used_qty, 0);
    TMechanicRecord attendant;
    ASSERT_TRUE(db_->LoadMechanic(2, attendant));
    EXPECT_EQ(attendant.washes_completed, 0);

    // And the store keeps working afterwards.
    Sql("DROP TRIGGER no_cards; DROP TRIGGER no_tickets;");
    // Once the triggers are dropped, the same opening succeeds and adds the vehicle.
    EXPECT_EQ(Post("/api/job-card", {{"plateNo", "KDA 123A"}}).status, 200);
    EXPECT_EQ(Count("vehicles"), 1);
}

}  // namespace
}  // namespace apitest
