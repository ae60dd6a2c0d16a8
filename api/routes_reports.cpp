// Management statements: one as an HTML preview, or all four pages and the
// CSV ledger written into the export folder beside the executable.
#include <filesystem>

#include "api/json_body.h"
#include "api/json_writer.h"
#include "api/route_handlers.h"
#include "documents/receipt_formatter.h"

namespace api {

void HandleReportPreview(TRouteContext& ctx) {
    std::string type = QueryText(ctx.request.query, "type");
    if (type.empty()) type = QueryText(ctx.request.query, "kind");
    if (type.empty()) type = "workshop_pnl";
    // The key only selects a statement (unknown keys render the P&L); it is
    // echoed back as given and never touches the file system.
    const std::string html = TReceiptFormatter::ReportHtml(ctx.db, type);
    TJsonWriter out(html.size() + type.size() + 64);
    out.BeginObject();
    out.Member("ok", true);
    out.Member("type", type);
    out.Member("html", html);
    out.EndObject();
    SendJsonText(ctx, 200, out.Take());
}

void HandleExportReports(TRouteContext& ctx) {
    // Fixed file names only; nothing from the request reaches a path.
    static const struct {
        const char* file;
        const char* key;
    } kPages[] = {
        {"1_workshop_pnl.html", "workshop_pnl"},
        {"2_mechanic_commissions.html", "mechanics"},
        {"3_parts_valuation_reorder.html", "parts_stock"},
        {"4_service_due_reminders.html", "service_due"},
    };
    // The answer names the full path, ending with '/'.
    const std::string folder = std::filesystem::absolute(ctx.baseFolder + "exports/").string();
    std::filesystem::create_directories(folder);  // throws when it cannot
    for (const auto& page : kPages)
        TReceiptFormatter::SaveReportPage(ctx.db, page.key, folder + page.file);
    TReceiptFormatter::SaveLedgerCsv(ctx.db, folder + "garage_workshop_ledger.csv");

    TJsonWriter out(folder.size() + 48);
    out.BeginObject();
    out.Member("ok", true);
    out.Member("exportDir", folder);
    out.EndObject();
    SendJsonText(ctx, 200, out.Take());
}

}  // namespace api
