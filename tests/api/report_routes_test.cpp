// Statement preview and the export of the four pages and the CSV ledger.
#include "api_fixture.h"

namespace apitest {
namespace {

namespace fs = std::filesystem;

class ReportRoutes : public ApiFixture {
protected:
    // One released job, one open job and one wash ticket, a minute apart.
    void SmallFixture() {
        // Mechanic ids 1 and 2 follow insertion order. The first job uses mechanic 1 and part 1,
        // and the wash ticket uses attendant 2.
        ASSERT_EQ(Post("/api/mechanic", {{"fullName", "Jane Wanjiru"}}).status, 200);
        ASSERT_EQ(Post("/api/mechanic", {{"fullName", "Akinyi Wash"}, {"commissionPct", 20}}).status,
                  200);
        ASSERT_EQ(Post("/api/part", {{"sku", "OF-01"}, {"partName", "Oil Filter"},
                                     {"buyingPriceKES", 300}, {"sellingPriceKES", 450},
                                     {"stockQty", 10}})
                      .status,
                  200);
        // Worked numbers for the ledger: parts are 2 × 450 + 100 = 1000 and the total with labour
        // is 2000. Parts cost is 2 × 300 = 600, commission is 15% of the 1000 labour, so 150, and
        // the margin is 2000 − 600 − 150 = 1250. Mileage 9600 against a next service at 10000
        // gives the "400 km left" line.
        ASSERT_EQ(Post("/api/job-card",
                       {{"plateNo", "KDA 123A"}, {"makeModel", "Toyota Axio"}, {"mechanicId", 1},
                        {"partId", 1}, {"partQty", 2}, {"customPartsKES", 100},
                        {"laborFeeKES", 1000}, {"status", "paid"}, {"mileageKm", 9600},
                        {"nextServiceKm", 10000}})
                      .status,
                  200);
        // Moving the fixed clock a minute apart gives each record a later time, and the ledger
        // lists them newest first.
        morvek_clock::SetFixedTime(kFixedNow + 60);
        // This job has no mechanic, part or status, so it shows as Assigned Bay Tech, Diagnosing
        // and Pending. Its commission is 15% of 300, so 45, and its margin is 255.
        ASSERT_EQ(Post("/api/job-card", {{"plateNo", "KDB 222B"}, {"laborFeeKES", 300}}).status, 200);
        morvek_clock::SetFixedTime(kFixedNow + 120);
        // At 20% commission, the 500 wash gives 100 commission and 400 margin. The double quotes
        // in the package name come out as single quotes in the CSV.
        ASSERT_EQ(Post("/api/wash-ticket", {{"plateNo", "KBZ 900X"}, {"package", "Full \"Deluxe\" Valet"},
                                            {"attendantId", 2}, {"priceKES", 500}})
                      .status,
                  200);
    }
};

// type is used before kind, kind is used only when there is no type, and an empty or missing type
// falls back to workshop_pnl. Spaces around the type are trimmed. An unknown type is echoed back
// unchanged while the html holds the wash ticket and no parts data. The default statement leaves
// out the open job.
TEST_F(ReportRoutes, PreviewChoosesTheStatement) {
    SmallFixture();
    const struct {
        const char* query;
        const char* type;
        const char* mustContain;
        const char* mustNotContain;
    } cases[] = {
        {"", "workshop_pnl", "JOB-2025-0001", "JOB-2025-0002"},
        {"kind=mechanics", "mechanics", "Akinyi Wash", nullptr},
        {"type=parts_stock&kind=mechanics", "parts_stock", "OF-01", "Akinyi Wash"},
        {"type=%20service_due%20", "service_due", "KDA 123A", nullptr},
        {"type=", "workshop_pnl", "WSH-2025-0001", nullptr},
        {"type=../../etc/passwd", "../../etc/passwd", "WSH-2025-0001", "OF-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        TApiResponse r = Get("/api/report-preview", c.query);
        ASSERT_EQ(r.status, 200);
        Json j = Parse(r);
        // The envelope must have exactly these three keys in this order.
        EXPECT_EQ(Keys(j), (std::vector<std::string>{"ok", "type", "html"}));
        EXPECT_EQ(j["type"], c.type);
        const std::string html = j["html"];
        EXPECT_NE(html.find(c.mustContain), std::string::npos);
        if (c.mustNotContain) {
            EXPECT_EQ(html.find(c.mustNotContain), std::string::npos);
        }
    }
    // Only an export creates the exports folder.
    EXPECT_FALSE(fs::exists(base_ + "exports"));  // a preview writes nothing
}

TEST_F(ReportRoutes, ExportWritesFourPagesAndTheLedger) {
    SmallFixture();
    // The export route ignores its body, even one that is not JSON.
    TApiResponse r = Call("POST", "/api/export-reports", "ignored, not JSON");
    ASSERT_EQ(r.status, 200) << r.body;
    Json j = Parse(r);
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"ok", "exportDir"}));
    const std::string dir = j["exportDir"];
    EXPECT_EQ(dir, base_ + "exports/");

    const struct {
        const char* file;
        const char* mustContain;
    } pages[] = {
        {"1_workshop_pnl.html", "WSH-2025-0001"},
        {"2_mechanic_commissions.html", "Jane Wanjiru"},
        {"3_parts_valuation_reorder.html", "OF-01"},
        {"4_service_due_reminders.html", "DUE SOON (400 km left)"},
    };
    for (const auto& p : pages) {
        const std::string page = ReadFile(dir + p.file);
        EXPECT_NE(page.find("<html"), std::string::npos) << p.file;
        EXPECT_NE(page.find(p.mustContain), std::string::npos) << p.file;
    }
    // The open job is left out of the P&L page but still appears in the ledger below.
    EXPECT_EQ(ReadFile(dir + "1_workshop_pnl.html").find("JOB-2025-0002"), std::string::npos);

    const std::string ledger = ReadFile(dir + "garage_workshop_ledger.csv");
    // The ledger uses CRLF line endings and lists records newest first. Text fields are quoted,
    // and every amount has two decimals.
    EXPECT_EQ(ledger,
              "DocumentNo,CreatedAt,Type,PlateNo,Description,Technician,Status,PaymentMode,"
              "PartsKES,LaborOrWashKES,TotalKES,PartsCostKES,CommissionKES,NetMarginKES\r\n"
              "WSH-2025-0001,\"2025-03-14 10:02:00\",Car Wash,\"KBZ 900X\","
              "\"Full 'Deluxe' Valet\",\"Akinyi Wash\",Paid,Cash,0.00,500.00,500.00,0.00,100.00,"
              "400.00\r\n"
              "JOB-2025-0002,\"2025-03-14 10:01:00\",Job Card,\"KDB 222B\",\"General Vehicle\","
              "\"Assigned Bay Tech\",Diagnosing,Pending,0.00,300.00,300.00,0.00,45.00,255.00\r\n"
              "JOB-2025-0001,\"2025-03-14 10:00:00\",Job Card,\"KDA 123A\",\"Toyota Axio\","
              "\"Jane Wanjiru\",Released,Cash,1000.00,1000.00,2000.00,600.00,150.00,1250.00\r\n");

    // A second export overwrites the same five files in the same folder.
    TApiResponse again = Call("POST", "/api/export-reports");
    // A second export reports the same folder.
    EXPECT_EQ(Parse(again)["exportDir"], dir);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    // Exactly five regular files show that the second export overwrote the first rather than
    // adding files.
    EXPECT_EQ(files, 5u);
}

TEST_F(ReportRoutes, EmptyStoreStillExports) {
    TApiResponse r = Call("POST", "/api/export-reports");
    ASSERT_EQ(r.status, 200) << r.body;
    // With no records, the ledger is the header line alone.
    EXPECT_EQ(ReadFile(base_ + "exports/garage_workshop_ledger.csv"),
              "DocumentNo,CreatedAt,Type,PlateNo,Description,Technician,Status,PaymentMode,"
              "PartsKES,LaborOrWashKES,TotalKES,PartsCostKES,CommissionKES,NetMarginKES\r\n");
}

TEST_F(ReportRoutes, UnwritableExportFolderIs500) {
    // A file where the folder should be: the export cannot proceed.
    std::ofstream(base_ + "exports") << "in the way";
    TApiResponse r = Call("POST", "/api/export-reports");
    // The exports folder cannot be created over a file, so the export fails with 500 in the usual
    // error envelope.
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Parse(r)["ok"], false);
}

TEST_F(ReportRoutes, ExportStopsAtTheFirstFileThatCannotBeWritten) {
    // A folder where the third page should go: pages one and two are written,
    // the answer is 500 and nothing after the failing page is attempted.
    fs::create_directories(base_ + "exports/3_parts_valuation_reorder.html/keep");
    TApiResponse r = Call("POST", "/api/export-reports");
    EXPECT_EQ(r.status, 500);
    // The failure answer holds exactly ok and error, with no exportDir.
    EXPECT_EQ(Keys(Parse(r)), (std::vector<std::string>{"ok", "error"}));
    EXPECT_TRUE(fs::is_regular_file(base_ + "exports/1_workshop_pnl.html"));
    EXPECT_TRUE(fs::is_regular_file(base_ + "exports/2_mechanic_commissions.html"));
    // The files are written in a fixed order, pages one to four and then the ledger, so nothing
    // after the third page exists.
    EXPECT_FALSE(fs::exists(base_ + "exports/4_service_due_reminders.html"));
    EXPECT_FALSE(fs::exists(base_ + "exports/garage_workshop_ledger.csv"));
}

}  // namespace
}  // namespace apitest
