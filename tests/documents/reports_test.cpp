// Management statements and the CSV ledger over a small real database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>

#include "documents/receipt_formatter.h"
#include "platform/clock.h"
#include "store/garage_db.h"
#include "tests/documents/doc_fixtures.h"

using F = TReceiptFormatter;

namespace {
// Runs one or more SQL statements through sqlite3_exec. The error text is copied before
// sqlite3_free releases it, so the failure message can still be printed.
void Exec(TGarageDB& db, const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db.Handle(), sql.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Each row sets up one edge case: markup and ampersands in names for HTML escaping, double quotes
// and a leading = for the CSV, and an empty brand colour. It also holds stock of 5.01 against a
// reorder level of 5, vehicles at set distances from their service mark, and one open job card
// (is_completed 0) beside a completed one.
const char* const kFixture = R"SQL(
UPDATE settings SET workshop_name = 'Kip & <Sons> Motors', address_line = 'Thika Rd',
  phone_email = '0700 000 000', kra_pin = 'PIN: P051234567X', receipt_footer = 'Drive safe',
  brand_color = '', sign1_title = 'Lead Mechanic', sign2_title = 'Cashier', sign3_title = 'Owner';
INSERT INTO mechanics (staff_code, full_name, role, commission_pct, jobs_completed, washes_completed,
  total_revenue_kes, total_commission_kes, created_at) VALUES
  ('MEC-001', 'Peter Otieno', 'Mechanic', 15, 3, 0, 6000, 900, '2025-01-01 08:00:00'),
  ('WSH-A', 'Mary <Akinyi>', 'Wash Attendant', 12.5, 0, 4, 3200, 400, '2025-01-01 08:00:00'),
  ('MEC-002', 'Alan Kip', 'Mechanic', 15, 0, 0, 0, 0, '2025-01-01 08:00:00');
INSERT INTO parts (sku, part_name, category, buying_price_kes, selling_price_kes, stock_qty,
  reorder_level, created_at) VALUES
  ('OF-001', 'Oil Filter', 'Filters', 300, 450, 5, 5, '2025-01-01 08:00:00'),
  ('BP-002', 'Brake Pads', 'Brakes', 1000, 1800, 5.01, 5, '2025-01-01 08:00:00');
INSERT INTO vehicles (plate_no, make_model, owner_name, owner_phone, current_odometer_km,
  next_service_km, total_visits, total_spent_kes, created_at) VALUES
  ('KAA 001A', 'Toyota Axio', 'Jane', '+254700000001', 19600, 20000, 2, 4000, '2025-01-01'),
  ('KAA 002B', 'Mazda Demio', 'John', '+254700000002', 20000, 20000, 1, 1500, '2025-01-01'),
  ('KAA 003C', 'Subaru Forester', 'Ann', '+254700000003', 21250, 20000, 5, 30000, '2025-01-01'),
  ('KAA 004D', 'Honda Fit', 'Tom', '+254700000004', 19499, 20000, 1, 800, '2025-01-01'),
  ('KAA 005E', 'Isuzu D-Max', 'Eve', '+254700000005', 5000, 0, 0, 0, '2025-01-01');
INSERT INTO job_cards (job_no, plate_no, make_model, owner_name, owner_phone, mechanic_name,
  mechanic_commission_kes, part_cost_kes, parts_total_kes, labor_fee_kes, vat_amount_kes, total_kes,
  gross_profit_kes, status, payment_mode, is_completed, created_at) VALUES
  ('JOB-2025-0001', 'KAA 001A', 'Toyota Axio', 'Jane', '+254700000001', 'Peter Otieno',
   150, 600, 1000, 1000, 275.86, 2000, 1250, 'Released', 'M-Pesa', 1, '2025-03-14 09:30:00'),
  ('JOB-2025-0002', 'KAA 002B', 'Mazda "Demio"', 'John', '+254700000002', 'Alan Kip',
   75, 0, 0, 500, 68.97, 500, 425, 'In Bay', 'Pending', 0, '2025-03-15 08:00:00');
INSERT INTO wash_tickets (ticket_no, plate_no, vehicle_class, package_name, attendant_name,
  commission_kes, price_kes, vat_amount_kes, payment_mode, created_at) VALUES
  ('WSH-2025-0001', 'KAA 004D', 'Saloon', 'Full "Deluxe" Valet', '=Mary', 80, 800, 110.34, 'Cash',
   '2025-03-14 10:05:00');
)SQL";

// Each test gets a database in its own scratch folder and a fixed clock, so the Generated date is
// the same on every run.
class Reports : public ::testing::Test {
protected:
    void SetUp() override {
        morvek_clock::SetFixedTime(1741939200);  // 2025-03-14
        // The fixture SQL only updates and inserts, so the store opened here must already hold its
        // tables and a settings row.
        db_ = std::make_unique<TGarageDB>(dir_.File("data/garage_auto.sqlite3"));
    }
    void TearDown() override {
        // The database is closed first, then the clock goes back to 0, so the fixed date set in
        // SetUp applies only inside this fixture.
        db_.reset();
        morvek_clock::SetFixedTime(0);
    }
    // Kept out of SetUp so the empty-store test renders statements with no rows.
    void Fill() { Exec(*db_, kFixture); }
    // The body rows of the statement's line table.
    std::vector<std::string> Rows(const std::string& html) {
        // Everything before the first <tbody> is dropped so header rows are not counted. A page
        // without <tbody> makes substr throw std::out_of_range.
        const auto body = html.substr(html.find("<tbody>"));
        std::vector<std::string> rows;
        // The lazy .*? stops each match at the nearest </tr>, giving one match per row. Because .
        // does not match a line break, each row must be written on one line.
        const std::regex re("<tr>(.*?)</tr>");
        for (std::sregex_iterator it(body.begin(), body.end(), re), end; it != end; ++it)
            rows.push_back((*it)[1]);
        return rows;
    }
    doc_test::TScratchDir dir_;
    std::unique_ptr<TGarageDB> db_;
};

bool Has(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}
}  // namespace

TEST_F(Reports, HeaderKpisSignaturesAndStamp) {
    Fill();
    const std::string html = F::ReportHtml(*db_, "workshop_pnl");
    // The workshop name must come out escaped: & as &amp; and the angle brackets as &lt; and &gt;.
    EXPECT_TRUE(Has(html, "<h2 class=\"jr-title\">Kip &amp; &lt;Sons&gt; Motors</h2>"));
    EXPECT_TRUE(Has(html, "<span class=\"jr-badge\">OFFICIAL WORKSHOP STATEMENT</span>"));
    EXPECT_TRUE(Has(html, "WORKSHOP &amp; CAR WASH PROFIT &amp; LOSS (P&amp;L) STATEMENT"));
    EXPECT_TRUE(Has(html, "Generated: " + morvek_clock::TodayText()));
    // Revenue counts only the completed job and the wash: 2,000 + 800 = 2,800. The open
    // JOB-2025-0002 is left out.
    EXPECT_TRUE(Has(html, "<strong>Combined Workshop Revenue:</strong> KES 2,800.00 (1 Jobs + 1 Washes)"));
    EXPECT_TRUE(Has(html, "<strong>Revenue Split:</strong> Jobs KES 2,000.00 | Wash KES 800.00"));
    // Commission is 150 for the completed job plus 80 for the wash, 230 in all. The open card's 75
    // is not counted.
    EXPECT_TRUE(Has(html, "<strong>Parts Cost &amp; Commissions:</strong> Parts KES 600.00 | Comm KES 230.00"));
    // Net is 2,800 - 600 - 230 = 1,970. The VAT figure sums the included VAT of both documents:
    // 275.86 + 110.34 = 386.20.
    EXPECT_TRUE(Has(html, "KES 1,970.00</strong> (VAT Incl: KES 386.20)"));
    EXPECT_TRUE(Has(html, ">Lead Mechanic</div><div class=\"jr-sign-line\">Cashier</div>"
                          "<div class=\"jr-sign-line\">Owner</div>"));
    EXPECT_TRUE(Has(html, ">CERTIFIED</text>"));
    EXPECT_TRUE(Has(html, "stroke=\"#ea580c\""));  // empty brand colour falls back
    EXPECT_TRUE(Has(html, "width=\"56\" height=\"56\""));
}

TEST_F(Reports, ProfitAndLossLeavesOutOpenCardsAndCapsAt100) {
    Fill();
    // A padded, upper-case key still selects the P&L, and the empty key further down does too.
    auto rows = Rows(F::ReportHtml(*db_, "  PROFIT "));
    // Two rows remain: the wash and the completed job, with the open card left out. The wash at
    // 10:05 comes before the job at 09:30, newest first.
    ASSERT_EQ(rows.size(), 2u);
    // Margin is price minus parts cost minus commission: 800 - 0 - 80 = 720. The package name's
    // quotes are escaped as &quot;, while =Mary is shown unchanged in HTML.
    EXPECT_EQ(rows[0],
              "<td><strong>WSH-2025-0001</strong><div style=\"font-size:11px;color:#64748b\">"
              "2025-03-14 &bull; Car Wash</div></td><td><strong>KAA 004D</strong><div "
              "style=\"font-size:11px;color:#64748b\">Full &quot;Deluxe&quot; Valet</div></td>"
              "<td>=Mary</td><td class=\"jr-num\">KES 800.00</td><td class=\"jr-num\">KES 0.00</td>"
              "<td class=\"jr-num\">KES 80.00</td><td class=\"jr-num\"><strong "
              "style=\"color:#c2410c\">KES 720.00</strong></td>");
    EXPECT_TRUE(Has(rows[1], "JOB-2025-0001"));
    // 1,250 is 2,000 - 600 parts cost - 150 commission.
    EXPECT_TRUE(Has(rows[1], "KES 1,250.00"));

    // Adds 120 cash washes, WSH-X-001 to WSH-X-120, all at the same later timestamp, so 123
    // documents qualify.
    Exec(*db_, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
               "INSERT INTO wash_tickets (ticket_no, plate_no, vehicle_class, package_name, "
               "attendant_name, price_kes, payment_mode, created_at) SELECT printf('WSH-X-%03d', i), "
               "'KAA 001A', 'Saloon', 'Basic', 'Mary', 300, 'Cash', '2025-03-20 10:00:00' FROM n;");
    rows = Rows(F::ReportHtml(*db_, ""));
    // The statement is capped at 100 rows. Among the equal timestamps, WSH-X-120 is expected
    // first.
    EXPECT_EQ(rows.size(), 100u);
    EXPECT_TRUE(Has(rows[0], "WSH-X-120"));
}

TEST_F(Reports, CommissionsStatement) {
    Fill();
    const std::string html = F::ReportHtml(*db_, " Mechanics ");
    EXPECT_TRUE(Has(html, "MECHANIC &amp; WASH ATTENDANT COMMISSIONS STATEMENT"));
    const auto rows = Rows(html);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(Has(rows[0], "Peter Otieno"));
    // Rates show one decimal (12.5%, and 15 as 15.0%), jobs and washes appear as whole counts, and
    // money appears as KES with two decimals.
    EXPECT_EQ(rows[1],
              "<td><code>WSH-A</code></td><td><strong>Mary &lt;Akinyi&gt;</strong><div "
              "style=\"font-size:11px;color:#64748b\">Wash Attendant</div></td><td "
              "class=\"jr-num\">12.5%</td><td class=\"jr-num\">0</td><td class=\"jr-num\">4</td>"
              "<td class=\"jr-num\">KES 3,200.00</td><td class=\"jr-num\"><strong "
              "style=\"color:#c2410c\">KES 400.00</strong></td>");
    EXPECT_TRUE(Has(rows[2], "<td class=\"jr-num\">15.0%</td>"));
}

TEST_F(Reports, PartsValuationAndReorderAlerts) {
    Fill();
    const std::string html = F::ReportHtml(*db_, "parts_stock");
    // Cost value is stock times buying price: 5 x 300 + 5.01 x 1,000 = 1,500 + 5,010 = 6,510.
    // Retail value is 5 x 450 + 5.01 x 1,800 = 2,250 + 9,018 = 11,268.
    EXPECT_TRUE(Has(html, "<strong>Total Store Cost Value:</strong> KES 6,510.00"));
    // Only the oil filter raises an alert: 5 in stock at a reorder level of 5 counts as low, while
    // 5.01 is above it.
    EXPECT_TRUE(Has(html, "<strong>Total Retail Value:</strong> KES 11,268.00 (1 Low-Stock Alerts)"));
    const auto rows = Rows(html);
    ASSERT_EQ(rows.size(), 2u);
    // The fractional stock 5.01 keeps its decimals, while the reorder level 5 prints as a whole
    // number.
    EXPECT_EQ(rows[0],
              "<td><code>BP-002</code></td><td><strong>Brake Pads</strong><div "
              "style=\"font-size:11px;color:#64748b\">Brakes</div></td><td class=\"jr-num\">"
              "<strong>5.01</strong></td><td class=\"jr-num\">5</td><td><strong>IN STOCK</strong>"
              "</td><td class=\"jr-num\">KES 5,010.00</td><td class=\"jr-num\"><strong>KES 9,018.00"
              "</strong></td>");
    EXPECT_TRUE(Has(rows[1], "<strong>LOW REORDER ALERT</strong>"));
}

TEST_F(Reports, ServiceRemindersInOrderOfUrgency) {
    Fill();
    const auto rows = Rows(F::ReportHtml(*db_, "service_due"));
    // Remaining km is next service minus odometer. 20,000 - 21,250 is overdue by 1,250, and 0 left
    // is already overdue. 400 left is due soon, 501 left is OK, and a next service of 0 means no
    // schedule. Rows run from most overdue down to no schedule.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"KAA 003C", "OVERDUE (1250 km)"}, {"KAA 002B", "OVERDUE (0 km)"},
        {"KAA 001A", "DUE SOON (400 km left)"}, {"KAA 004D", "OK (501 km left)"},
        {"KAA 005E", "NO SCHEDULE"}};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(Has(rows[i], "<strong>" + expected[i].first + "</strong>")) << rows[i];
        EXPECT_TRUE(Has(rows[i], "<td><strong>" + expected[i].second + "</strong></td>")) << rows[i];
    }
    EXPECT_TRUE(Has(rows[0], "<td class=\"jr-num\">21,250 km</td><td class=\"jr-num\">20,000 km</td>"));
    EXPECT_TRUE(Has(rows[0], "<strong>KES 30,000.00</strong>"));
    // A next service of 0 prints as Not Set rather than 0 km.
    EXPECT_TRUE(Has(rows[4], "<td class=\"jr-num\">Not Set</td>"));
}

TEST_F(Reports, EmptyStoreStillRendersEveryStatement) {
    // Each statement has its own empty-table message, shown in one row spanning seven columns.
    const std::pair<const char*, const char*> cases[] = {
        {"workshop_pnl", "No completed job cards or wash tickets recorded yet."},
        {"mechanics", "No mechanics or wash attendants registered yet."},
        {"parts_stock", "No spare parts or lubricants recorded in store yet."},
        {"service_due", "No vehicles registered yet."}};
    for (const auto& [key, empty] : cases) {
        const std::string html = F::ReportHtml(*db_, key);
        EXPECT_TRUE(Has(html, std::string("<tr><td colspan=\"7\" style=\"text-align:center;"
                                          "color:#64748b\">") + empty + "</td></tr>")) << key;
        // The KPI header appears on every statement, so each key must show the zeroed totals,
        // badge, stamp and signature block even with no data.
        EXPECT_TRUE(Has(html, "KES 0.00 (0 Jobs + 0 Washes)")) << key;
        EXPECT_TRUE(Has(html, "Jobs KES 0.00 | Wash KES 0.00")) << key;
        EXPECT_TRUE(Has(html, "Parts KES 0.00 | Comm KES 0.00")) << key;
        EXPECT_TRUE(Has(html, "KES 0.00</strong> (VAT Incl: KES 0.00)")) << key;
        EXPECT_TRUE(Has(html, "<span class=\"jr-badge\">OFFICIAL WORKSHOP STATEMENT</span>")) << key;
        EXPECT_TRUE(Has(html, ">CERTIFIED</text>")) << key;
        EXPECT_TRUE(Has(html, "class=\"jr-signs\"")) << key;
    }
    // Nothing creates exports/ beforehand, so saving must make the folder. With no documents, only
    // the header row is written, ending in CR LF.
    ASSERT_TRUE(F::SaveLedgerCsv(*db_, dir_.File("exports/ledger.csv")));
    EXPECT_EQ(doc_test::ReadFile(dir_.File("exports/ledger.csv")),
              "DocumentNo,CreatedAt,Type,PlateNo,Description,Technician,Status,PaymentMode,"
              "PartsKES,LaborOrWashKES,TotalKES,PartsCostKES,CommissionKES,NetMarginKES\r\n");
}

TEST_F(Reports, SavedPageIsOneLineHoldingTheStatement) {
    Fill();
    const std::string path = dir_.File("exports/a/b/service_due.html");
    // Folders a/b do not exist yet, so the save must create them.
    ASSERT_TRUE(F::SaveReportPage(*db_, "service_due", path));
    const std::string page = doc_test::ReadFile(path);
    // The page is one fixed wrapper around exactly what ReportHtml returns, followed by a single
    // newline.
    EXPECT_EQ(page,
              "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Morvek Garage "
              "Report</title></head><body style=\"background:#f8fafc;padding:24px\">" +
                  F::ReportHtml(*db_, "service_due") + "</body></html>\n");
    // Overwrites in place and leaves no temporary file behind.
    ASSERT_TRUE(F::SaveReportPage(*db_, "mechanics", path));
    EXPECT_TRUE(Has(doc_test::ReadFile(path), "COMMISSIONS STATEMENT"));
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.File("exports/a/b"))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(Reports, LedgerListsEveryDocumentNewestFirst) {
    Fill();
    const std::string path = dir_.File("exports/garage_workshop_ledger.csv");
    // Unlike the P&L, the ledger includes the open JOB-2025-0002, ordered newest first by
    // created_at: 03-15, then 03-14 10:05, then 03-14 09:30.
    ASSERT_TRUE(F::SaveLedgerCsv(*db_, path));
    // Double quotes inside text become single quotes, and a leading = gets a ' prefix so
    // spreadsheets read it as text. Text fields are quoted, while amounts have two decimals and no
    // separator. Wash rows carry the status Paid, which the fixture never sets.
    EXPECT_EQ(doc_test::ReadFile(path),
              "DocumentNo,CreatedAt,Type,PlateNo,Description,Technician,Status,PaymentMode,"
              "PartsKES,LaborOrWashKES,TotalKES,PartsCostKES,CommissionKES,NetMarginKES\r\n"
              "JOB-2025-0002,\"2025-03-15 08:00:00\",Job Card,\"KAA 002B\",\"Mazda 'Demio'\","
              "\"Alan Kip\",In Bay,Pending,0.00,500.00,500.00,0.00,75.00,425.00\r\n"
              "WSH-2025-0001,\"2025-03-14 10:05:00\",Car Wash,\"KAA 004D\",\"Full 'Deluxe' Valet\","
              "\"'=Mary\",Paid,Cash,0.00,800.00,800.00,0.00,80.00,720.00\r\n"
              "JOB-2025-0001,\"2025-03-14 09:30:00\",Job Card,\"KAA 001A\",\"Toyota Axio\","
              "\"Peter Otieno\",Released,M-Pesa,1000.00,1000.00,2000.00,600.00,150.00,1250.00\r\n");
}

TEST_F(Reports, UnwritableFolderThrows) {
    Fill();
    // A regular file stands where a folder is needed, so nothing can be created under it.
    const std::string blocker = dir_.File("blocker");
    std::ofstream(blocker) << "x";
    // Both savers are expected to throw on this failure rather than return false.
    EXPECT_ANY_THROW(F::SaveLedgerCsv(*db_, blocker + "/ledger.csv"));
    EXPECT_ANY_THROW(F::SaveReportPage(*db_, "mechanics", blocker + "/sub/r.html"));
}
