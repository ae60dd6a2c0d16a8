/*
 * Builds the single inline stylesheet shared by the receipt documents. It covers the on-screen
 * sheet look of the jr- classes, puts the escaped brand colour into the header rule, the badge
 * background and the totals border, and adds print rules that flatten the sheet onto A4. The
 * result is a complete <style> element that callers put ahead of the markup that uses these
 * classes.
 */
#include "documents/receipt_formatter.h"

std::string TReceiptFormatter::DocumentStyle(const std::string& brandColor) {
    // The colour is escaped so a stored value can never close the <style>
    // element. Print rules: A4, no shadow or frame, colours kept, and rows,
    // panels and the signature block never split across pages.
    const std::string c = EscapeHtml(brandColor);
    // The buffer is reserved in one step, so the chain of appends below does not have to grow it
    // piece by piece.
    std::string css;
    css.reserve(4096);
    // Only the header rule, the badge and the totals box follow the brand colour. The gate pass
    // border uses a fixed orange, so it looks the same whatever colour is set. Under print, the
    // table header is shown as a table-header-group, so it repeats at the top of each page a long
    // table spans. Overflow is made visible so that a wide table is not clipped the way the
    // on-screen scroll wrapper would clip it.
    css +=
        "<style>"
        ".jr-paper{background:#ffffff;color:#0f172a;max-width:840px;margin:0 auto;"
        "padding:34px 40px;border:1px solid #cbd5e1;border-radius:10px;"
        "box-shadow:0 10px 30px rgba(15,23,42,0.08);"
        "font-family:Inter,system-ui,-apple-system,'Segoe UI',Roboto,Arial,sans-serif;"
        "font-size:13px;line-height:1.45;box-sizing:border-box}"
        ".jr-paper *{box-sizing:border-box}"
        ".jr-hdr{display:flex;justify-content:space-between;gap:18px;"
        "border-bottom:3px solid " + c + ";padding-bottom:16px;margin-bottom:16px}"
        ".jr-brand{display:flex;gap:14px;align-items:center}"
        ".jr-brand>svg,.jr-brand>img{flex-shrink:0}"
        ".jr-title{font-size:20px;font-weight:900;color:#0f172a;margin:0}"
        ".jr-sub{font-size:12px;color:#475569;margin:2px 0}"
        ".jr-docbox{text-align:right}"
        ".jr-badge{display:inline-block;background:" + c + ";color:#ffffff;"
        "padding:5px 12px;border-radius:999px;font-weight:800;font-size:11px;"
        "letter-spacing:0.6px;white-space:nowrap}"
        ".jr-grid{display:grid;grid-template-columns:1fr 1fr;gap:10px 14px;"
        "background:#fff7ed;border:1px solid #fed7aa;border-radius:8px;"
        "padding:12px 16px;margin:12px 0}"
        ".jr-kv{font-size:12.5px}"
        ".jr-kv strong{color:#0f172a}"
        ".jr-table-wrap{width:100%;margin:12px 0;overflow-x:auto}"
        ".jr-tbl{width:100%;border-collapse:collapse;font-size:12.5px}"
        ".jr-tbl th{background:#1e293b;color:#f8fafc;text-transform:uppercase;"
        "font-size:11px;text-align:left;padding:8px 10px;border-bottom:2px solid #cbd5e1}"
        ".jr-tbl code{white-space:nowrap}"
        ".jr-tbl td{padding:8px 10px;border-bottom:1px solid #e2e8f0;vertical-align:top}"
        ".jr-num{text-align:right !important;font-variant-numeric:tabular-nums;"
        "white-space:nowrap}"
        ".jr-tot{background:#fff7ed;border:1.5px solid " + c + ";border-radius:8px;"
        "display:flex;justify-content:space-between;align-items:center;gap:14px;"
        "padding:12px 16px;margin:12px 0}"
        ".jr-gate{border:2px dashed #ea580c;border-radius:8px;background:#fffbf5;"
        "display:flex;justify-content:space-between;align-items:center;gap:14px;"
        "padding:12px 16px;margin:12px 0}"
        ".jr-foot{display:flex;justify-content:space-between;align-items:flex-end;"
        "gap:14px;border-top:1px dashed #cbd5e1;padding-top:12px;margin-top:16px}"
        ".jr-signs{display:grid;grid-template-columns:1fr 1fr 1fr;gap:18px;"
        "text-align:center;font-size:11.5px;color:#334155;margin:8px 0 4px}"
        ".jr-sign-line{border-top:1px solid #64748b;padding-top:6px;margin-top:26px;"
        "font-weight:700}"
        "@media print{"
        "@page{size:A4;margin:10mm}"
        "html,body{background:#ffffff !important;padding:0 !important;margin:0 !important}"
        ".jr-paper{max-width:none;border:none;border-radius:0;box-shadow:none;padding:0;"
        "font-size:12px;line-height:1.4;"
        "-webkit-print-color-adjust:exact;print-color-adjust:exact}"
        // Slightly tighter spacing keeps a typical job card on one sheet.
        ".jr-hdr{padding-bottom:12px;margin-bottom:12px}"
        ".jr-grid,.jr-tot,.jr-gate,.jr-table-wrap{margin:8px 0}"
        ".jr-sign-line{margin-top:20px}"
        // Room for the tilted stamp's corners inside the printable area.
        ".jr-foot{padding:10px 10px 0;margin-top:10px}"
        ".jr-table-wrap{overflow:visible}"
        ".jr-tbl tr,.jr-grid,.jr-tot,.jr-gate,.jr-signs,.jr-foot{break-inside:avoid}"
        ".jr-tbl thead{display:table-header-group}"
        "}"
        "</style>";
    // The string is returned by value, so each document call builds its own copy with its own
    // colour.
    return css;
}
