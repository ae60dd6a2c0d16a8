// The job card document: workshop job card while the vehicle is in, tax
// invoice and gate-release pass once the card is released.
#include "documents/doc_text.h"
#include "documents/receipt_formatter.h"
#include "store/garage_db.h"

namespace {
using E = TReceiptFormatter;
using DB = TGarageDB;

// The label is inserted as raw markup, which is why callers write "&amp;" in labels. The value
// must already be escaped, or be markup the caller built.
std::string Kv(const char* labelHtml, const std::string& valueHtml) {
    return std::string("<div class=\"jr-kv\"><strong>") + labelHtml + "</strong> " + valueHtml +
           "</div>";
}

// None of the five strings is escaped here. Callers escape codes and descriptions, and the numbers
// arrive already formatted.
std::string ItemRow(const std::string& codeHtml, const std::string& descHtml,
                    const std::string& qty, const std::string& unit, const std::string& sub) {
    return "<tr><td><code>" + codeHtml + "</code></td><td>" + descHtml +
           "</td><td class=\"jr-num\">" + qty + "</td><td class=\"jr-num\">" + unit +
           "</td><td class=\"jr-num\"><strong>" + sub + "</strong></td></tr>";
}

// Wraps markup that is already escaped. The text itself is not escaped here.
std::string Grey(const std::string& html) {
    return "<span style=\"color:#64748b;font-size:11px\">" + html + "</span>";
}

// The reference is appended only when it is non-blank after trimming. Example: "mpesa" with
// "JREF7" gives "mpesa (Ref: JREF7)", while a blank ref gives just "mpesa". Both parts are
// escaped.
std::string PaymentText(const std::string& mode, const std::string& ref) {
    std::string text = E::EscapeHtml(mode);
    if (!DB::Trim(ref).empty()) text += " (Ref: " + E::EscapeHtml(ref) + ")";
    return text;
}
}  // namespace

// is_completed chooses the title, the gate verdict and the stamp text together, so an open card
// and a released one render from the same record and template.
std::string TReceiptFormatter::JobCardHtml(const TJobCardRecord& job,
                                           const TGarageSettings& settings) {
    const std::string colour = morvek_doc::BrandColour(settings);
    // The upper-cased status is used both in the open-card title and as the stamp text when the
    // card is not completed.
    const std::string status = DB::UpperAscii(job.status);
    // Example: an open card with status "in bay" gets the title "WORKSHOP JOB CARD (IN BAY)".
    const std::string title = job.is_completed ? "GARAGE TAX INVOICE & GATE RELEASE"
                                               : "WORKSHOP JOB CARD (" + status + ")";
    std::string h;
    h.reserve(16384);
    // The stylesheet goes first, so the jr- classes used below are defined before the markup that
    // uses them. The colour is the trimmed setting or the default orange.
    h += DocumentStyle(colour);
    h += "<div class=\"jr-paper\">";

    // Header: crest and workshop lines left, document box right.
    h += "<div class=\"jr-hdr\"><div class=\"jr-brand\">";
    h += CrestHtml(settings, 58);
    h += "<div><h2 class=\"jr-title\">" + EscapeHtml(settings.workshop_name) + "</h2>";
    h += "<div class=\"jr-sub\">" + EscapeHtml(settings.tagline) + "</div>";
    h += "<div class=\"jr-sub\">" + EscapeHtml(settings.address_line) + " &bull; " +
         EscapeHtml(settings.kra_pin) + "</div></div></div>";
    h += "<div class=\"jr-docbox\"><span class=\"jr-badge\">" + EscapeHtml(title) + "</span>";
    h += "<div style=\"font-size:16px;font-weight:900;margin-top:8px\">" +
         EscapeHtml(job.job_no) + "</div>";
    h += "<div class=\"jr-sub\">" + EscapeHtml(job.created_at) + "</div></div></div>";

    // Vehicle panel.
    h += "<div class=\"jr-grid\">";
    h += Kv("Vehicle Plate:", "<span style=\"font-size:14px;font-weight:900\">" +
                                  EscapeHtml(job.plate_no) + "</span> (" +
                                  EscapeHtml(job.vehicle_class) + ")");
    h += Kv("Make &amp; Model:", EscapeHtml(job.make_model));
    h += Kv("Vehicle Owner:",
            EscapeHtml(job.owner_name) + " (" + EscapeHtml(job.owner_phone) + ")");
    h += Kv("Assigned Mechanic:", EscapeHtml(job.mechanic_name));
    h += Kv("Current Odometer:", DB::FormatKm(job.mileage_km));
    // A next-service value of 0 or less shows "Not Set" and not a distance.
    h += Kv("Next Service Due:",
            "<span style=\"font-weight:700;color:#c2410c\">" +
                (job.next_service_km > 0 ? DB::FormatKm(job.next_service_km) : "Not Set") +
                "</span>");
    h += "</div>";

    // The notes panel appears only when the notes are non-blank after trimming, and it spans both
    // grid columns.
    if (!DB::Trim(job.diagnostic_notes).empty()) {
        h += "<div class=\"jr-grid\"><div class=\"jr-kv\" style=\"grid-column:1 / -1\">"
             "<strong>Diagnostics &amp; Work Performed:</strong> " +
             EscapeHtml(job.diagnostic_notes) + "</div></div>";
    }

    // Line items.
    h += "<div class=\"jr-table-wrap\"><table class=\"jr-tbl\"><thead><tr>"
         "<th>Code / SKU</th><th>Description</th><th class=\"jr-num\">Qty</th>"
         "<th class=\"jr-num\">Unit KES</th><th class=\"jr-num\">Subtotal KES</th>"
         "</tr></thead><tbody>";
    // The store part row appears only for a linked part with a quantity above 0.0001. Its subtotal
    // is quantity times unit price, rounded. Example: 2 × 450 gives 900.
    if (job.part_id > 0 && job.part_qty > 0.0001) {
        h += ItemRow(EscapeHtml(job.part_sku),
                     "<strong>" + EscapeHtml(job.part_name) + "</strong> " +
                         Grey("(Workshop Store Part)"),
                     DB::FormatQuantity(job.part_qty), DB::FormatKes(job.part_unit_price_kes),
                     DB::FormatKes(DB::RoundMoney(job.part_qty * job.part_unit_price_kes)));
    }
    // Amounts of 0.009 or less count as zero, so a value under one cent adds no miscellaneous row.
    if (job.custom_parts_kes > 0.009) {
        h += ItemRow("MISC-PARTS", "<strong>Additional Spare Parts &amp; Consumables</strong>",
                     "1", DB::FormatKes(job.custom_parts_kes),
                     DB::FormatKes(job.custom_parts_kes));
    }
    // The labour row is always shown, even when the fee is zero.
    h += ItemRow("LABOR",
                 "<strong>Workshop Mechanical &amp; Diagnostic Labor</strong> " +
                     Grey("(Tech: " + EscapeHtml(job.mechanic_name) + ")"),
                 "1", DB::FormatKes(job.labor_fee_kes), DB::FormatKes(job.labor_fee_kes));
    h += "</tbody></table></div>";

    // Totals.
    h += "<div class=\"jr-grid\">";
    // VAT is taken as already included in the total, so the ex-VAT figure is total minus VAT.
    // Example: total 1160 and VAT 160 give 1000. The rate is printed with no decimals, so 16 shows
    // as "16".
    h += "<div class=\"jr-kv\"><strong>Sub-Total (Ex-VAT):</strong> " +
         DB::FormatKes(DB::RoundMoney(job.total_kes - job.vat_amount_kes)) + "<br><strong>VAT (" +
         morvek_doc::FixedDecimals(job.vat_rate, 0) + "% Included):</strong> " +
         DB::FormatKes(job.vat_amount_kes) + "</div>";
    h += "<div class=\"jr-kv\"><strong>Payment Status:</strong> " +
         PaymentText(job.payment_mode, job.payment_ref) +
         "<br><strong>Parts / Labor Split:</strong> Parts " + DB::FormatKes(job.parts_total_kes) +
         " | Labor " + DB::FormatKes(job.labor_fee_kes) + "</div>";
    h += "</div>";

    // The amount in words and the large figure both come from total_kes. The paybill or till text
    // appears beneath the words.
    h += "<div class=\"jr-tot\"><div>"
         "<div style=\"font-size:11px;color:#475569;font-weight:800\">AMOUNT IN WORDS</div>"
         "<div style=\"font-weight:800\">" +
         EscapeHtml(DB::AmountInWords(job.total_kes)) +
         "</div><div style=\"font-size:11.5px;color:#475569\">" +
         EscapeHtml(settings.paybill_till) +
         "</div></div><div style=\"text-align:right\">"
         "<div style=\"font-size:11px;font-weight:800;color:#c2410c\">TOTAL INVOICE (KES)</div>"
         "<div style=\"font-size:22px;font-weight:900\">" +
         DB::FormatKes(job.total_kes) + "</div></div></div>";

    // Gate pass checked by security before the vehicle leaves.
    h += "<div class=\"jr-gate\"><div>"
         "<div style=\"font-size:11px;font-weight:900;color:#c2410c;letter-spacing:0.6px\">"
         "VEHICLE GATE RELEASE PASS</div>"
         "<div style=\"font-size:13px;font-weight:800\">Plate: " +
         EscapeHtml(job.plate_no) + " &bull; " + EscapeHtml(job.make_model) +
         " &bull; Job: " + EscapeHtml(job.job_no) +
         "</div><div class=\"jr-sub\">Security Guard Verification: Confirm invoice stamped PAID "
         "before opening exit gate.</div></div>";
    // The gate verdict follows is_completed alone, not the status text.
    h += job.is_completed
             ? "<div style=\"font-size:14px;font-weight:900;color:#15803d;white-space:nowrap\">"
               "AUTHORIZED FOR EXIT</div>"
             : "<div style=\"font-size:14px;font-weight:900;color:#c2410c;white-space:nowrap\">"
               "IN WORKSHOP BAY</div>";
    h += "</div>";

    h += "<div class=\"jr-signs\"><div class=\"jr-sign-line\">" + EscapeHtml(settings.sign1_title) +
         "</div><div class=\"jr-sign-line\">" + EscapeHtml(settings.sign2_title) +
         "</div><div class=\"jr-sign-line\">Vehicle Owner / Driver Sign</div></div>";

    // The barcode encodes the job number. A released card is stamped "PAID & RELEASED", and an
    // open one carries its upper-cased status.
    h += "<div class=\"jr-foot\"><div>" + BarcodeSvg(job.job_no) +
         "<div class=\"jr-sub\" style=\"margin-top:6px\">" + EscapeHtml(settings.receipt_footer) +
         "</div></div><div>" +
         StampSvg(settings, job.created_at, job.is_completed ? "PAID & RELEASED" : status) +
         "</div></div>";
    h += "</div>";
    return h;
}
