// Table bodies of the four management statements, streamed row by row so a
// store with 100,000 records never needs the whole table in memory twice.
#include <cstdlib>

#include "documents/doc_text.h"
#include "documents/receipt_formatter.h"
#include "documents/report_parts.h"
#include "store/garage_db.h"

namespace morvek_doc {

namespace {
using DB = TGarageDB;
using F = TReceiptFormatter;

// Every value read from the store passes through this before it reaches the markup, so a name
// containing < or & shows up as text and not as tags.
std::string Esc(const std::string& s) { return F::EscapeHtml(s); }

// One column heading. html is markup that is already escaped, which is why the literals below
// spell "&amp;". numeric selects the right-aligned jr-num class so the heading lines up with the
// Num cells beneath it.
struct THeaderCell {
    const char* html;
    bool numeric;
};

// The header array is taken by reference so that N is deduced from each body's static table. No
// separate column count has to be passed or kept in step.
template <std::size_t N>
void OpenTable(TDocOut& out, const THeaderCell (&cells)[N]) {
    out << "<div class=\"jr-table-wrap\"><table class=\"jr-tbl\"><thead><tr>";
    for (const THeaderCell& c : cells)
        out << (c.numeric ? "<th class=\"jr-num\">" : "<th>") << c.html << "</th>";
    out << "</tr></thead><tbody>";
}

// Called after the row loop. When the query returned no rows, it writes one centred placeholder
// row spanning seven columns, which matches the seven headings every body declares, so an empty
// store still gives a complete table. It then closes the tbody, table and wrapper div that
// OpenTable opened.
void CloseTable(TDocOut& out, bool hadRows, const char* emptyText) {
    if (!hadRows)
        out << "<tr><td colspan=\"7\" style=\"text-align:center;color:#64748b\">" << emptyText
            << "</td></tr>";
    out << "</tbody></table></div>";
}

// Main text in bold with a grey second line.
std::string TwoLine(const std::string& boldHtml, const std::string& greyHtml) {
    return "<strong>" + boldHtml + "</strong><div style=\"font-size:11px;color:#64748b\">" +
           greyHtml + "</div>";
}

// Both take markup that is already escaped. Num adds the jr-num class so that figures align under
// their numeric headings.
std::string Num(const std::string& html) { return "<td class=\"jr-num\">" + html + "</td>"; }
std::string Cell(const std::string& html) { return "<td>" + html + "</td>"; }

// Lists every staff row with the highest commission first, breaking ties by name. Counts and
// totals are printed as stored in the mechanics table, not recomputed from jobs or tickets.
void MechanicsBody(DB& store, TDocOut& out) {
    static const THeaderCell head[] = {
        {"Staff Code", false},      {"Technician &amp; Role", false}, {"Comm %", true},
        {"Jobs Done", true},        {"Washes", true},                 {"Revenue Handled", true},
        {"Commission Payable", true}};
    OpenTable(out, head);
    auto q = store.OpenQuery(
        "SELECT * FROM mechanics ORDER BY total_commission_kes DESC, full_name ASC;");
    // Set on the first row only so that CloseTable can tell an empty result apart; the other
    // bodies use the same pattern.
    bool any = false;
    for (; !q->Eof(); q->Next()) {
        any = true;
        out << "<tr>" << Cell("<code>" + Esc(q->Text("staff_code")) + "</code>")
            << Cell(TwoLine(Esc(q->Text("full_name")), Esc(q->Text("role"))))
            << Num(FixedDecimals(q->Float("commission_pct"), 1) + "%")
            << Num(std::to_string(q->Int("jobs_completed")))
            << Num(std::to_string(q->Int("washes_completed")))
            << Num(DB::FormatKes(q->Float("total_revenue_kes")))
            << Num("<strong style=\"color:#c2410c\">" +
                   DB::FormatKes(q->Float("total_commission_kes")) + "</strong>")
            << "</tr>";
    }
    CloseTable(out, any, "No mechanics or wash attendants registered yet.");
}

// Before the table, the caller's KPIs supply a summary panel of store cost, retail value and
// low-stock count. The rows that follow are grouped by category and then by part name.
void PartsBody(DB& store, const TWorkshopKpis& k, TDocOut& out) {
    out << "<div class=\"jr-grid\"><div class=\"jr-kv\"><strong>Total Store Cost Value:</strong> "
        << DB::FormatKes(k.partsCostValueKES)
        << "</div><div class=\"jr-kv\"><strong>Total Retail Value:</strong> "
        << DB::FormatKes(k.partsRetailValueKES) << " (" << std::to_string(k.lowStockPartsCount)
        << " Low-Stock Alerts)</div></div>";
    static const THeaderCell head[] = {
        {"SKU", false},        {"Part &amp; Category", false}, {"On Hand", true},
        {"Reorder At", true},  {"Status", false},              {"Cost Value", true},
        {"Retail Value", true}};
    OpenTable(out, head);
    auto q = store.OpenQuery("SELECT * FROM parts ORDER BY category ASC, part_name ASC;");
    bool any = false;
    for (; !q->Eof(); q->Next()) {
        any = true;
        const double stock = q->Float("stock_qty");
        const double reorder = q->Float("reorder_level");
        // Each value is unit price times quantity on hand, rounded to money. For example, 12 on
        // hand at a buying price of 450 gives a cost value of 5400.
        const double cost = DB::RoundMoney(q->Float("buying_price_kes") * stock);
        const double retail = DB::RoundMoney(q->Float("selling_price_kes") * stock);
        // The 0.0001 tolerance keeps a fractional stock that is meant to equal the reorder level
        // from showing as IN STOCK through float error. Stock 5 against reorder 5 gives the alert,
        // while 5.01 gives IN STOCK.
        const char* status = stock <= reorder + 0.0001 ? "LOW REORDER ALERT" : "IN STOCK";
        out << "<tr>" << Cell("<code>" + Esc(q->Text("sku")) + "</code>")
            << Cell(TwoLine(Esc(q->Text("part_name")), Esc(q->Text("category"))))
            << Num("<strong>" + DB::FormatQuantity(stock) + "</strong>")
            << Num(DB::FormatQuantity(reorder))
            << Cell(std::string("<strong>") + status + "</strong>") << Num(DB::FormatKes(cost))
            << Num("<strong>" + DB::FormatKes(retail) + "</strong>") << "</tr>";
    }
    CloseTable(out, any, "No spare parts or lubricants recorded in store yet.");
}

// nextKm of 0 or less means no schedule is set. Otherwise, remaining at or below 0 is overdue and
// is shown as a positive distance: -320 gives "OVERDUE (320 km)" and 0 gives "OVERDUE (0 km)".
// From 1 to 500 km is due soon, and above that is OK.
std::string ReminderStatus(long long nextKm, long long remaining) {
    if (nextKm <= 0) return "NO SCHEDULE";
    if (remaining <= 0) return "OVERDUE (" + std::to_string(std::llabs(remaining)) + " km)";
    if (remaining <= 500) return "DUE SOON (" + std::to_string(remaining) + " km left)";
    return "OK (" + std::to_string(remaining) + " km left)";
}

void ServiceDueBody(DB& store, TDocOut& out) {
    static const THeaderCell head[] = {
        {"Plate &amp; Vehicle", false}, {"Owner &amp; Phone", false}, {"Current Km", true},
        {"Next Service", true},         {"Reminder Status", false},   {"Visits", true},
        {"Lifetime Spend", true}};
    OpenTable(out, head);
    // Ascending km remaining puts overdue vehicles, with negative remaining, at the top.
    // Unscheduled vehicles are given 9999999 so they sink to the bottom, and plate number breaks
    // ties.
    auto q = store.OpenQuery(
        "SELECT * FROM vehicles ORDER BY CASE WHEN next_service_km > 0 THEN (next_service_km - "
        "current_odometer_km) ELSE 9999999 END ASC, plate_no ASC;");
    bool any = false;
    for (; !q->Eof(); q->Next()) {
        any = true;
        const long long current = q->Int("current_odometer_km");
        const long long next = q->Int("next_service_km");
        // The remaining distance is next minus current, computed in long long. With no schedule,
        // next is 0 and ReminderStatus ignores the difference.
        out << "<tr>" << Cell(TwoLine(Esc(q->Text("plate_no")), Esc(q->Text("make_model"))))
            << Cell(Esc(q->Text("owner_name")) +
                    "<div style=\"font-size:11px;color:#64748b\">" + Esc(q->Text("owner_phone")) +
                    "</div>")
            << Num(DB::FormatKm(static_cast<int>(current)))
            << Num(next > 0 ? DB::FormatKm(static_cast<int>(next)) : "Not Set")
            << Cell("<strong>" + ReminderStatus(next, next - current) + "</strong>")
            << Num(std::to_string(q->Int("total_visits")))
            << Num("<strong>" + DB::FormatKes(q->Float("total_spent_kes")) + "</strong>")
            << "</tr>";
    }
    CloseTable(out, any, "No vehicles registered yet.");
}

// Shows the 100 newest documents from a union of completed job cards and all wash tickets. Wash
// rows carry no parts cost, and their margin is price minus commission rounded to two decimals,
// the same figure the CSV ledger writes.
void ProfitLossBody(DB& store, TDocOut& out) {
    static const THeaderCell head[] = {
        {"Doc / Date", false}, {"Vehicle &amp; Service", false}, {"Technician", false},
        {"Revenue", true},     {"Parts Cost", true},             {"Commission", true},
        {"Net Margin", true}};
    OpenTable(out, head);
    // Ordering uses only the first ten characters of created_at, so within one day the rows fall
    // back to doc_no descending and not to time of day.
    auto q = store.OpenQuery(
        "SELECT job_no AS doc_no, substr(created_at,1,10) AS doc_date, 'Job Card' AS kind,   "
        "plate_no, make_model AS detail, mechanic_name AS tech, total_kes AS rev,   "
        "part_cost_kes AS cogs, mechanic_commission_kes AS comm, gross_profit_kes AS profit "
        "FROM job_cards WHERE is_completed = 1 UNION ALL SELECT ticket_no AS doc_no, "
        "substr(created_at,1,10) AS doc_date, 'Car Wash' AS kind,   plate_no, package_name AS "
        "detail, attendant_name AS tech, price_kes AS rev,   0.0 AS cogs, commission_kes AS "
        "comm, ROUND(price_kes - commission_kes, 2) AS profit FROM wash_tickets ORDER BY "
        "doc_date DESC, doc_no DESC LIMIT 100;");
    bool any = false;
    for (; !q->Eof(); q->Next()) {
        any = true;
        out << "<tr>"
            << Cell(TwoLine(Esc(q->Text("doc_no")),
                            Esc(q->Text("doc_date")) + " &bull; " + Esc(q->Text("kind"))))
            << Cell(TwoLine(Esc(q->Text("plate_no")), Esc(q->Text("detail"))))
            << Cell(Esc(q->Text("tech"))) << Num(DB::FormatKes(q->Float("rev")))
            << Num(DB::FormatKes(q->Float("cogs"))) << Num(DB::FormatKes(q->Float("comm")))
            << Num("<strong style=\"color:#c2410c\">" + DB::FormatKes(q->Float("profit")) +
                   "</strong>")
            << "</tr>";
    }
    CloseTable(out, any, "No completed job cards or wash tickets recorded yet.");
}
}  // namespace

// Matching happens after trimming and lower-casing, so " Mechanics " selects the commission
// statement. An empty or unknown key falls through to ProfitLoss.
TReportKind ReportKindOf(const std::string& key) {
    const std::string k = DB::LowerAscii(DB::Trim(key));
    if (k == "mechanics") return TReportKind::Mechanics;
    if (k == "parts_stock") return TReportKind::PartsStock;
    if (k == "service_due") return TReportKind::ServiceDue;
    return TReportKind::ProfitLoss;
}

// ProfitLoss breaks out so that it shares the final return, which also covers any value outside
// the listed cases.
const char* ReportTitleHtml(TReportKind kind) {
    switch (kind) {
        case TReportKind::Mechanics:
            return "MECHANIC &amp; WASH ATTENDANT COMMISSIONS STATEMENT";
        case TReportKind::PartsStock:
            return "SPARE PARTS &amp; LUBRICANTS VALUATION &amp; REORDER ALERT SHEET";
        case TReportKind::ServiceDue:
            return "UPCOMING VEHICLE SERVICE REMINDERS &amp; ODOMETER SCHEDULE";
        case TReportKind::ProfitLoss:
            break;
    }
    return "WORKSHOP &amp; CAR WASH PROFIT &amp; LOSS (P&amp;L) STATEMENT";
}

// Only the parts statement uses the KPIs, for its summary panel; the other bodies query the store
// alone.
void WriteReportBody(TGarageDB& store, TReportKind kind, const TWorkshopKpis& kpis,
                     TDocOut& out) {
    switch (kind) {
        case TReportKind::Mechanics: MechanicsBody(store, out); return;
        case TReportKind::PartsStock: PartsBody(store, kpis, out); return;
        case TReportKind::ServiceDue: ServiceDueBody(store, out); return;
        case TReportKind::ProfitLoss: ProfitLossBody(store, out); return;
    }
}

}  // namespace morvek_doc
