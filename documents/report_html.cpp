// Management statements: one fragment in the documents' visual language,
// previewed as a string or streamed into a saved HTML page.
#include "documents/doc_text.h"
#include "documents/receipt_formatter.h"
#include "documents/report_parts.h"
#include "platform/clock.h"
#include "store/garage_db.h"

namespace morvek_doc {

// The settings and KPIs are loaded once, before anything is written. The output is the style
// block, then the paper div holding the header, KPI panel, statement body, signature lines and
// footer with stamp. Both preview and save call this, so they produce the same fragment.
void WriteReport(TGarageDB& store, const std::string& key, TDocOut& out) {
    using DB = TGarageDB;
    using F = TReceiptFormatter;
    TGarageSettings s;
    store.LoadSettings(s);
    TWorkshopKpis k;
    store.LoadKpis(k);
    // Read once so that the "Generated" line and the CERTIFIED stamp always carry the same date.
    const std::string today = morvek_clock::TodayText();
    const TReportKind kind = ReportKindOf(key);

    // The style block comes first because every jr- class used below depends on it. The brand
    // colour is taken from the settings.
    out << F::DocumentStyle(BrandColour(s)) << "<div class=\"jr-paper\">";
    out << "<div class=\"jr-hdr\"><div class=\"jr-brand\">" << F::CrestHtml(s, 56)
        << "<div><h2 class=\"jr-title\">" << F::EscapeHtml(s.workshop_name) << "</h2>"
        << "<div class=\"jr-sub\">" << F::EscapeHtml(s.address_line) << " &bull; "
        << F::EscapeHtml(s.phone_email) << "</div><div class=\"jr-sub\">"
        << F::EscapeHtml(s.kra_pin) << "</div></div></div>"
        << "<div class=\"jr-docbox\"><span class=\"jr-badge\">OFFICIAL WORKSHOP STATEMENT</span>"
        << "<div style=\"font-size:12.5px;font-weight:900;margin-top:8px\">"
        << ReportTitleHtml(kind) << "</div><div class=\"jr-sub\">Generated: "
        << F::EscapeHtml(today) << "</div></div></div>";

    // This KPI panel is the same for all four statement kinds. Only the body that follows changes
    // with the key.
    out << "<div class=\"jr-grid\">"
        << "<div class=\"jr-kv\"><strong>Combined Workshop Revenue:</strong> "
        << DB::FormatKes(k.workshopRevenueKES) << " (" << std::to_string(k.releasedJobCount)
        << " Jobs + " << std::to_string(k.washTicketCount) << " Washes)</div>"
        << "<div class=\"jr-kv\"><strong>Revenue Split:</strong> Jobs "
        << DB::FormatKes(k.releasedJobRevenueKES) << " | Wash " << DB::FormatKes(k.washRevenueKES)
        << "</div>"
        << "<div class=\"jr-kv\"><strong>Parts Cost &amp; Commissions:</strong> Parts "
        << DB::FormatKes(k.totalPartsCogsKES) << " | Comm "
        << DB::FormatKes(k.totalCommissionsKES) << "</div>"
        << "<div class=\"jr-kv\"><strong>Net Operating Profit:</strong> "
        << "<strong style=\"color:#c2410c\">" << DB::FormatKes(k.netWorkshopProfitKES)
        << "</strong> (VAT Incl: " << DB::FormatKes(k.totalVatKES) << ")</div></div>";

    // Rows stream into out as each query advances, so the body is never held separately before
    // being written.
    WriteReportBody(store, kind, k, out);

    out << "<div class=\"jr-signs\"><div class=\"jr-sign-line\">" << F::EscapeHtml(s.sign1_title)
        << "</div><div class=\"jr-sign-line\">" << F::EscapeHtml(s.sign2_title)
        << "</div><div class=\"jr-sign-line\">" << F::EscapeHtml(s.sign3_title) << "</div></div>";
    out << "<div class=\"jr-foot\"><div class=\"jr-sub\">" << F::EscapeHtml(s.receipt_footer)
        << "</div><div>" << F::StampSvg(s, today, "CERTIFIED") << "</div></div>";
    // Closes the jr-paper div opened with the style block.
    out << "</div>";
}

}  // namespace morvek_doc

// The preview path collects the fragment into a string, reserving 32 KB up front to cut down on
// reallocation as rows are appended.
std::string TReceiptFormatter::ReportHtml(TGarageDB& store, const std::string& reportKey) {
    std::string html;
    html.reserve(32768);
    morvek_doc::TDocOut out(html);
    morvek_doc::WriteReport(store, reportKey, out);
    return html;
}

// Wraps the fragment in a complete page. Commit is reached only after the whole page has been
// written, so an exception thrown by a query or a write leaves Commit uncalled.
bool TReceiptFormatter::SaveReportPage(TGarageDB& store, const std::string& reportKey,
                                       const std::string& filePath) {
    // The fragment goes straight into the file instead of through ReportHtml,
    // so a large store is written with bounded memory.
    morvek_doc::TAtomicFile file(filePath);
    morvek_doc::TDocOut out(file);
    out << "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<title>Morvek Garage Report</title></head>"
           "<body style=\"background:#f8fafc;padding:24px\">";
    morvek_doc::WriteReport(store, reportKey, out);
    out << "</body></html>\n";
    file.Commit();
    return true;
}
