// The spreadsheet ledger: every job card and wash ticket, newest first,
// streamed to the file one row at a time.
#include "documents/atomic_file.h"
#include "documents/doc_text.h"
#include "documents/receipt_formatter.h"
#include "store/garage_db.h"

namespace {
// Free text in double quotes; inner quotes become apostrophes. A leading
// = + - @ (or tab / CR) would make a spreadsheet run the cell as a formula,
// so such a value gets an apostrophe in front.
std::string QuotedText(const std::string& text) {
    std::string value = text;
    for (char& c : value)
        if (c == '"') c = '\'';
    if (!value.empty() && std::string_view("=+-@\t\r").find(value[0]) != std::string_view::npos)
        value.insert(value.begin(), '\'');
    return "\"" + value + "\"";
}

std::string Money(double amount) { return morvek_doc::FixedDecimals(amount, 2); }
}  // namespace

bool TReceiptFormatter::SaveLedgerCsv(TGarageDB& store, const std::string& filePath) {
    morvek_doc::TAtomicFile file(filePath);
    file.Write(
        "DocumentNo,CreatedAt,Type,PlateNo,Description,Technician,Status,PaymentMode,PartsKES,"
        "LaborOrWashKES,TotalKES,PartsCostKES,CommissionKES,NetMarginKES\r\n");
    auto q = store.OpenQuery(
        "SELECT job_no AS doc_no, created_at, 'Job Card' AS kind, plate_no, make_model AS "
        "desc_col,   mechanic_name AS staff, status, payment_mode, parts_total_kes, "
        "labor_fee_kes, total_kes,   part_cost_kes, mechanic_commission_kes, gross_profit_kes "
        "FROM job_cards UNION ALL SELECT ticket_no AS doc_no, created_at, 'Car Wash' AS kind, "
        "plate_no, package_name AS desc_col,   attendant_name AS staff, 'Paid' AS status, "
        "payment_mode, 0.0 AS parts_total_kes, price_kes AS labor_fee_kes,   price_kes AS "
        "total_kes, 0.0 AS part_cost_kes, commission_kes AS mechanic_commission_kes,   "
        "ROUND(price_kes - commission_kes, 2) AS gross_profit_kes FROM wash_tickets ORDER BY "
        "created_at DESC;");
    std::string line;
    for (; !q->Eof(); q->Next()) {
        line.clear();
        line += q->Text("doc_no");
        line += ",\"" + q->Text("created_at") + "\",";
        line += q->Text("kind");
        line += ",\"" + q->Text("plate_no") + "\",";
        line += QuotedText(q->Text("desc_col")) + ",";
        line += QuotedText(q->Text("staff")) + ",";
        line += q->Text("status") + "," + q->Text("payment_mode") + ",";
        line += Money(q->Float("parts_total_kes")) + ",";
        line += Money(q->Float("labor_fee_kes")) + ",";
        line += Money(q->Float("total_kes")) + ",";
        line += Money(q->Float("part_cost_kes")) + ",";
        line += Money(q->Float("mechanic_commission_kes")) + ",";
        line += Money(q->Float("gross_profit_kes")) + "\r\n";
        file.Write(line);
    }
    file.Commit();
    return true;
}
