/*
 * Checks the GET /api/state document through ApiFixture: each test seeds rows with raw SQL through
 * the helper methods, fetches the state and compares member order, derived KPIs, progress
 * milestones, per-row flags, list caps and JSON encoding. The helpers build INSERT text by plain
 * concatenation, so the values passed in must not contain a single quote. Every fetch through
 * State() also asserts the HTTP status and content type. The first test expects the fixture's
 * database to start with no parts, mechanics, vehicles, job cards or wash tickets.
 * HealthLabelAndMilestones clears those tables itself between cases.
 */
#include <algorithm>

#include "api_fixture.h"

namespace apitest {
namespace {

// Fixture adding one insert helper per table; each fills only the columns the state document
// reads, so every other column gets its table default or NULL.
class StateSnapshot : public ApiFixture {
protected:
    // The staff code is "M-" plus the name, so two calls with the same name give the same
    // staff_code. Passing active = 0 stores a retired row, which InactiveStaffListedButNotCounted
    // relies on.
    void AddMechanic(const std::string& name, int active = 1) {
        Sql("INSERT INTO mechanics (staff_code, full_name, role, commission_pct, active, created_at)"
            " VALUES ('M-" + name + "', '" + name + "', 'Mechanic', 15, " + std::to_string(active) +
            ", '2025-03-01 08:00:00');");
    }
    // Buying price 300 and selling price 450 are fixed. std::to_string prints six decimals, so
    // 5.00005 is sent as "5.000050" and keeps its small excess over the reorder level.
    void AddPart(const std::string& sku, double stock, double reorder) {
        Sql("INSERT INTO parts (sku, part_name, category, buying_price_kes, selling_price_kes,"
            " stock_qty, reorder_level, created_at) VALUES ('" + sku + "', 'Part " + sku +
            "', 'Filters', 300, 450, " + std::to_string(stock) + ", " + std::to_string(reorder) +
            ", '2025-03-01 08:00:00');");
    }
    // The ternary inserts three column values at once: released gives 'Released', 'Cash', 1;
    // otherwise 'In Bay', 'Pending', 0. It also closes and reopens the quotes around them. Labour
    // 1000 and total 2000 are fixed.
    void AddJob(const std::string& no, bool released, const std::string& at = "2025-03-10 09:00:00") {
        Sql("INSERT INTO job_cards (job_no, plate_no, make_model, owner_name, owner_phone,"
            " labor_fee_kes, total_kes, status, payment_mode, is_completed, created_at, mechanic_name)"
            " VALUES ('" + no + "', 'KDA 123A', 'Toyota Axio', 'Jane', '+254700000001', 1000, 2000, '" +
            (released ? "Released', 'Cash', 1" : "In Bay', 'Pending', 0") + ", '" + at +
            "', 'Otieno');");
    }
    // Plate, class, package, attendant, price 500 and payment mode are fixed, and
    // DocumentsAndRecentActivity compares the feed entry against exactly these values.
    void AddWash(const std::string& no, const std::string& at = "2025-03-10 09:00:00") {
        Sql("INSERT INTO wash_tickets (ticket_no, plate_no, vehicle_class, package_name,"
            " attendant_name, price_kes, payment_mode, created_at) VALUES ('" + no +
            "', 'KBZ 900X', 'SUV', 'Full Valet', 'Akinyi', 500, 'M-Pesa', '" + at + "');");
    }
    // A next_service_km of 0 is how VehicleServiceFlags stores a vehicle that has no service
    // target.
    void AddVehicle(const std::string& plate, int odometer, int next) {
        Sql("INSERT INTO vehicles (plate_no, make_model, owner_name, owner_phone,"
            " current_odometer_km, next_service_km, created_at) VALUES ('" + plate +
            "', 'Probox', 'Owner', '', " + std::to_string(odometer) + ", " + std::to_string(next) +
            ", '2025-03-01 08:00:00');");
    }
    // Uses EXPECT rather than ASSERT, so a wrong status or content type is reported while the test
    // still goes on to parse the body.
    Json State() {
        TApiResponse r = Get("/api/state");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
        return Parse(r);
    }
    // Returns the unlocked flags in document order, so callers compare by position against the
    // milestone code order checked in the first test.
    static std::vector<bool> Unlocked(const Json& state) {
        std::vector<bool> out;
        for (const auto& m : state["progress"]["milestones"]) out.push_back(m["unlocked"]);
        return out;
    }
};

// The key lists are compared as vectors, so the order of members at every level is part of what
// the test checks, not just which members are present.
TEST_F(StateSnapshot, FreshDatabaseHasEveryMemberInOrder) {
    Json s = State();
    EXPECT_EQ(Keys(s), (std::vector<std::string>{"settings", "kpis", "progress", "parts", "mechanics",
                                                 "vehicles", "jobCards", "washTickets",
                                                 "recentActivity"}));
    EXPECT_EQ(Keys(s["settings"]),
              (std::vector<std::string>{"workshopName", "presetType", "tagline", "addressLine",
                                        "phoneEmail", "kraPin", "paybillTill",
                                        "defaultCommissionPct", "vatRate",
                                        "defaultServiceIntervalKm", "receiptFooter", "brandColor",
                                        "logoDataURI", "sign1Title", "sign2Title", "sign3Title"}));
    EXPECT_EQ(s["settings"]["workshopName"], "Morvek Auto Garage & Express Wash");
    EXPECT_EQ(s["settings"]["vatRate"], 16);
    EXPECT_EQ(Keys(s["kpis"]),
              (std::vector<std::string>{
                  "workshopRevenueKES", "releasedJobRevenueKES", "releasedJobCount",
                  "washRevenueKES", "washTicketCount", "openJobsCount", "openJobsValueKES",
                  "partsCount", "lowStockPartsCount", "partsCostValueKES", "partsRetailValueKES",
                  "vehiclesCount", "serviceDueCount", "mechanicsCount", "totalCommissionsKES",
                  "totalPartsCogsKES", "totalVatKES", "netWorkshopProfitKES"}));
    // The key is streamed into the failure message, so a non-zero KPI is reported by name.
    for (const auto& [key, value] : s["kpis"].items()) EXPECT_EQ(value, 0) << key;
    EXPECT_EQ(Keys(s["progress"]), (std::vector<std::string>{"healthPct", "statusLabel", "milestones"}));
    EXPECT_EQ(s["progress"]["healthPct"], 0);
    EXPECT_EQ(s["progress"]["statusLabel"], "Add Mechanics & Parts");
    const Json& first = s["progress"]["milestones"][0];
    EXPECT_EQ(Keys(first), (std::vector<std::string>{"code", "title", "desc", "icon", "unlocked"}));
    EXPECT_EQ(first["code"], "stock_guard");
    EXPECT_EQ(first["title"], "Auto Parts Deduction");
    EXPECT_EQ(first["icon"], "fa-shield-halved");
    std::vector<std::string> codes;
    for (const auto& m : s["progress"]["milestones"]) codes.push_back(m["code"]);
    EXPECT_EQ(codes, (std::vector<std::string>{"stock_guard", "service_km", "comm_auto",
                                               "job_release", "wash_desk"}));
    // With no rows at all, only the first milestone is unlocked.
    EXPECT_EQ(Unlocked(s), (std::vector<bool>{true, false, false, false, false}));
    // Each list must be present as an empty array, not missing and not null.
    for (const char* list : {"parts", "mechanics", "vehicles", "jobCards", "washTickets",
                             "recentActivity"}) {
        EXPECT_TRUE(s[list].is_array() && s[list].empty()) << list;
    }
}

// Table-driven test: each case seeds a combination of rows and expects a health percentage, a
// label and a milestone vector. For example, an open job alone scores 25 and keeps the
// empty-database label, while a mechanic plus an open job scores 50 and reads "Workshop Bays
// Active".
TEST_F(StateSnapshot, HealthLabelAndMilestones) {
    struct Case {
        const char* name;
        bool mechanic, part, openJob, releasedJob, wash, vehicle;
        int health;
        const char* label;
        std::vector<bool> unlocked;
    };
    const Case cases[] = {
        {"one mechanic", true, false, false, false, false, false, 25, "Bays Ready for Vehicles",
         {true, false, true, false, false}},
        {"one part", false, true, false, false, false, false, 25, "Bays Ready for Vehicles",
         {true, false, false, false, false}},
        {"open job only", false, false, true, false, false, false, 25, "Add Mechanics & Parts",
         {true, false, false, false, false}},
        {"wash and vehicle", false, false, false, false, true, true, 25, "Add Mechanics & Parts",
         {true, true, false, false, true}},
        {"mechanic part released wash", true, true, false, true, true, true, 100,
         "Workshop Bays Active", {true, true, true, true, true}},
        {"mechanic and open job", true, false, true, false, false, false, 50,
         "Workshop Bays Active", {true, false, true, false, false}},
    };
    for (const Case& c : cases) {
        // Puts the case name on every failure raised inside this loop pass.
        SCOPED_TRACE(c.name);
        // Clears all five tables before each case so rows from an earlier case cannot raise the
        // health of a later one. Settings rows are left untouched.
        Sql("DELETE FROM mechanics; DELETE FROM parts; DELETE FROM job_cards;"
            " DELETE FROM wash_tickets; DELETE FROM vehicles;");
        if (c.mechanic) AddMechanic("Otieno");
        if (c.part) AddPart("OF-01", 10, 5);
        if (c.openJob) AddJob("JOB-2025-0001", false);
        if (c.releasedJob) AddJob("JOB-2025-0002", true);
        if (c.wash) AddWash("WSH-2025-0001");
        if (c.vehicle) AddVehicle("KCA 001A", 0, 0);
        Json s = State();
        EXPECT_EQ(s["progress"]["healthPct"], c.health);
        EXPECT_EQ(s["progress"]["statusLabel"], c.label);
        EXPECT_EQ(Unlocked(s), c.unlocked);
    }
}

// The retired mechanic still appears in the mechanics list, but the mechanicsCount KPI only counts
// active staff.
TEST_F(StateSnapshot, InactiveStaffListedButNotCounted) {
    AddMechanic("Retired", 0);
    Json s = State();
    EXPECT_EQ(s["mechanics"].size(), 1u);
    EXPECT_EQ(s["kpis"]["mechanicsCount"], 0);
    EXPECT_EQ(Keys(s["mechanics"][0]),
              (std::vector<std::string>{"id", "staffCode", "fullName", "role", "phone", "specialty",
                                        "commissionPct", "jobsCompleted", "washesCompleted",
                                        "totalRevenueKES", "totalCommissionKES"}));
}

// remainingKm is next minus odometer, for example 10000 - 9499 = 501. The cases put the due edge
// at 500 remaining and overdue at 0. A target of 0 gives -3000 yet raises neither flag, so an
// unset target never reports as due.
TEST_F(StateSnapshot, VehicleServiceFlags) {
    const struct {
        const char* plate;
        int odometer, next, remaining;
        bool due, overdue;
    } cases[] = {
        {"KAA 001A", 9499, 10000, 501, false, false},
        {"KAA 002A", 9500, 10000, 500, true, false},
        {"KAA 003A", 10000, 10000, 0, true, true},
        {"KAA 004A", 3000, 0, -3000, false, false},
    };
    // All four rows share the seeded created_at. The test still expects the last inserted plate
    // first, so the order does not rest on the timestamp alone.
    for (const auto& c : cases) AddVehicle(c.plate, c.odometer, c.next);
    Json s = State();
    ASSERT_EQ(s["vehicles"].size(), 4u);
    EXPECT_EQ(Keys(s["vehicles"][0]),
              (std::vector<std::string>{"id", "plateNo", "makeModel", "vehicleClass", "ownerName",
                                        "ownerPhone", "currentOdometerKm", "nextServiceKm",
                                        "remainingKm", "isServiceDue", "isOverdue",
                                        "lastServiceDate", "totalVisits", "totalSpentKES",
                                        "notes"}));
    // Rows are matched by plate rather than by index, because list order is checked separately at
    // the end.
    for (const auto& v : s["vehicles"]) {
        for (const auto& c : cases) {
            if (v["plateNo"] != c.plate) continue;
            SCOPED_TRACE(c.plate);
            EXPECT_EQ(v["remainingKm"], c.remaining);
            EXPECT_EQ(v["isServiceDue"], c.due);
            EXPECT_EQ(v["isOverdue"], c.overdue);
        }
    }
    EXPECT_EQ(s["vehicles"][0]["plateNo"], "KAA 004A");  // newest first
}

// A-1 sits only 0.00005 above its reorder level and is flagged low in the list, while the
// lowStockPartsCount KPI counts neither part. The two outputs therefore apply different
// comparisons to the same row.
TEST_F(StateSnapshot, LowStockListRuleDiffersFromCount) {
    AddPart("A-1", 5.00005, 5);
    AddPart("B-1", 5.01, 5);
    Json s = State();
    ASSERT_EQ(s["parts"].size(), 2u);
    EXPECT_EQ(Keys(s["parts"][0]),
              (std::vector<std::string>{"id", "sku", "partName", "category", "buyingPriceKES",
                                        "sellingPriceKES", "stockQty", "reorderLevel", "usedQty",
                                        "isLowStock"}));
    EXPECT_EQ(s["parts"][0]["sku"], "A-1");
    EXPECT_EQ(s["parts"][0]["isLowStock"], true);
    EXPECT_EQ(s["parts"][1]["isLowStock"], false);
    EXPECT_EQ(s["kpis"]["lowStockPartsCount"], 0);
}

// The recursive CTE makes 201 vehicles, "KV 1" to "KV 201", all with the same timestamp. It then
// makes 101 jobs whose seconds grow with i: i = 101 gives 00:01:41, so JOB-101 is the newest job.
TEST_F(StateSnapshot, ListsAreCappedNewestFirst) {
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 201) "
        "INSERT INTO vehicles (plate_no, make_model, owner_name, owner_phone, created_at) "
        "SELECT 'KV ' || i, 'Van', 'O', '', '2025-01-01 00:00:00' FROM n;");
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 101) "
        "INSERT INTO job_cards (job_no, plate_no, make_model, owner_name, owner_phone, created_at) "
        "SELECT 'JOB-' || i, 'KV ' || i, 'Van', 'O', '', printf('2025-01-01 00:%02d:%02d', i / 60, i % 60) FROM n;");
    Json s = State();
    // The KPI counts every row even though the vehicles list stops at 200.
    EXPECT_EQ(s["kpis"]["vehiclesCount"], 201);
    ASSERT_EQ(s["vehicles"].size(), 200u);
    EXPECT_EQ(s["vehicles"][199]["plateNo"], "KV 2");  // the oldest is left out
    EXPECT_EQ(s["jobCards"].size(), 100u);
    EXPECT_EQ(s["jobCards"][0]["jobNo"], "JOB-101");
    // The activity feed stops at 60 entries even though more than 100 documents exist.
    EXPECT_EQ(s["recentActivity"].size(), 60u);
}

// The wash is a day newer than the job, so it leads the feed. Each entry's date is the day part of
// created_at, a wash shows "Paid" and its price, and a job shows make_model, its own status and
// total_kes.
TEST_F(StateSnapshot, DocumentsAndRecentActivity) {
    AddJob("JOB-2025-0001", false, "2025-03-10 09:00:00");
    AddWash("WSH-2025-0001", "2025-03-11 09:00:00");
    Json s = State();
    EXPECT_EQ(Keys(s["jobCards"][0]),
              (std::vector<std::string>{
                  "id", "jobNo", "plateNo", "makeModel", "vehicleClass", "ownerName", "ownerPhone",
                  "mileageKm", "nextServiceKm", "mechanicId", "mechanicName", "commissionPct",
                  "mechanicCommissionKES", "partId", "partSku", "partName", "partQty",
                  "partsTotalKES", "laborFeeKES", "vatAmountKES", "totalKES", "diagnosticNotes",
                  "status", "paymentMode", "paymentRef", "isCompleted", "createdAt",
                  "completedAt"}));
    EXPECT_EQ(s["jobCards"][0]["isCompleted"], false);
    EXPECT_EQ(Keys(s["washTickets"][0]),
              (std::vector<std::string>{"id", "ticketNo", "plateNo", "vehicleClass", "packageName",
                                        "attendantId", "attendantName", "commissionPct",
                                        "commissionKES", "priceKES", "vatAmountKES",
                                        "paymentMode", "paymentRef", "ownerPhone", "notes",
                                        "createdAt"}));
    const Json& feed = s["recentActivity"];
    ASSERT_EQ(feed.size(), 2u);
    EXPECT_EQ(Keys(feed[0]),
              (std::vector<std::string>{"id", "docNo", "date", "kind", "plateNo", "subtitle",
                                        "technician", "status", "paymentMode", "totalKES"}));
    EXPECT_EQ(feed[0], Json::parse(R"({"id":1,"docNo":"WSH-2025-0001","date":"2025-03-11",
        "kind":"wash","plateNo":"KBZ 900X","subtitle":"Full Valet","technician":"Akinyi",
        "status":"Paid","paymentMode":"M-Pesa","totalKES":500})"));
    EXPECT_EQ(feed[1]["kind"], "job");
    EXPECT_EQ(feed[1]["subtitle"], "Toyota Axio");
    EXPECT_EQ(feed[1]["status"], "In Bay");
    EXPECT_EQ(feed[1]["totalKES"], 2000);
}

// When two documents share a timestamp, their order in the feed is not fixed, so the document
// numbers are sorted before they are compared.
TEST_F(StateSnapshot, SameSecondDocumentsBothInFeed) {
    AddJob("JOB-2025-0001", true, "2025-03-12 08:30:00");
    AddWash("WSH-2025-0001", "2025-03-12 08:30:00");
    const Json state = State();
    const Json& feed = state["recentActivity"];
    ASSERT_EQ(feed.size(), 2u);
    std::vector<std::string> docs;
    for (const auto& item : feed) {
        EXPECT_EQ(item["date"], "2025-03-12");
        docs.push_back(item["docNo"]);
    }
    std::sort(docs.begin(), docs.end());
    EXPECT_EQ(docs, (std::vector<std::string>{"JOB-2025-0001", "WSH-2025-0001"}));
}

TEST_F(StateSnapshot, StoredBytesOfAnyKindGiveValidJson) {
    // Text that reached the file from elsewhere: quote, control character,
    // and bytes that are not UTF-8.
    Sql("INSERT INTO vehicles (plate_no, make_model, owner_name, owner_phone, notes, created_at)"
        " VALUES ('KCB 777Z', 'Mazda \"Demio\"', CAST(X'4F74FF69656E6F' AS TEXT), '', "
        " 'line1' || char(10) || 'tab' || char(9), '2025-01-01 00:00:00');");
    TApiResponse r = Get("/api/state");
    ASSERT_EQ(r.status, 200);
    Json s;
    ASSERT_NO_THROW(s = Json::parse(r.body));
    EXPECT_EQ(s["vehicles"][0]["makeModel"], "Mazda \"Demio\"");
    EXPECT_EQ(s["vehicles"][0]["ownerName"], "Ot\xEF\xBF\xBDieno");
    EXPECT_EQ(s["vehicles"][0]["notes"], "line1\ntab\t");
}

// Only GET is routed for /api/state; any other method gets the fixed 404 envelope, not a method
// error.
TEST_F(StateSnapshot, OtherMethodIsRouteNotFound) {
    TApiResponse r = Call("POST", "/api/state", "{}");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "{\"ok\":false,\"error\":\"Route not found.\"}");
}

}  // namespace
}  // namespace apitest
