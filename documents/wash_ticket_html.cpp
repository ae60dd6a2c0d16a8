// The car-wash ticket: a paid receipt for one wash service.
#include "documents/doc_text.h"
#include "documents/receipt_formatter.h"
#include "store/garage_db.h"

namespace {
using DB = TGarageDB;

// Both arguments are inserted as raw HTML, so user text must be escaped before it is passed in.
std::string Kv(const std::string& labelHtml, const std::string& valueHtml) {
    return "<div class=\"jr-kv\"><strong>" + labelHtml + "</strong> " + valueHtml + "</div>";
}
}  // namespace

// The ticket is built as one string in page order: style, header with crest and ticket number,
// detail grid, optional notes, totals, and a footer holding the bar pattern and a WASH PAID stamp
// dated by created_at.
std::string TReceiptFormatter::WashTicketHtml(const TWashTicketRecord& ticket,
                                              const TGarageSettings& settings) {
    std::string h;
    h.reserve(12288);
    h += DocumentStyle(morvek_doc::BrandColour(settings));
    h += "<div class=\"jr-paper\">";

    h += "<div class=\"jr-hdr\"><div class=\"jr-brand\">";
    h += CrestHtml(settings, 54);
    h += "<div><h2 class=\"jr-title\">" + EscapeHtml(settings.workshop_name) + "</h2>";
    h += "<div class=\"jr-sub\">" + EscapeHtml(settings.address_line) + " &bull; " +
         EscapeHtml(settings.phone_email) + "</div></div></div>";
    h += "<div class=\"jr-docbox\"><span class=\"jr-badge\">CAR WASH &amp; DETAILING TICKET</span>"
         "<div style=\"font-size:16px;font-weight:900;margin-top:8px\">" +
         EscapeHtml(ticket.ticket_no) + "</div><div class=\"jr-sub\">" +
         EscapeHtml(ticket.created_at) + "</div></div></div>";

    // The reference is added only when it is non-blank after trimming: mode "Card" with ref "X12"
    // shows "Card (Ref: X12)".
    std::string payment = EscapeHtml(ticket.payment_mode);
    if (!DB::Trim(ticket.payment_ref).empty())
        payment += " (Ref: " + EscapeHtml(ticket.payment_ref) + ")";
    h += "<div class=\"jr-grid\">";
    h += Kv("Number Plate:", "<span style=\"font-size:15px;font-weight:900\">" +
                                 EscapeHtml(ticket.plate_no) + "</span>");
    h += Kv("Vehicle Class:", EscapeHtml(ticket.vehicle_class));
    h += Kv("Wash Package:", "<strong>" + EscapeHtml(ticket.package_name) + "</strong>");
    h += Kv("Wash Attendant:", EscapeHtml(ticket.attendant_name));
    h += Kv("Payment Mode:", payment);
    // The rate is printed with 0 decimals, so 16.0 shows as "16% Incl.". The VAT amount comes from
    // the record and is not computed here.
    h += Kv("VAT (" + morvek_doc::FixedDecimals(ticket.vat_rate, 0) + "% Incl.):",
            DB::FormatKes(ticket.vat_amount_kes));
    h += "</div>";

    // The notes row appears only for non-blank notes, and spans every grid column.
    if (!DB::Trim(ticket.notes).empty()) {
        h += "<div class=\"jr-grid\"><div class=\"jr-kv\" style=\"grid-column:1 / -1\">"
             "<strong>Bay Notes:</strong> " +
             EscapeHtml(ticket.notes) + "</div></div>";
    }

    // The amount in words and the large total both come from price_kes, so they always agree.
    h += "<div class=\"jr-tot\"><div><div style=\"font-weight:800\">" +
         EscapeHtml(DB::AmountInWords(ticket.price_kes)) + "</div><div class=\"jr-sub\">" +
         EscapeHtml(settings.paybill_till) +
         "</div></div><div style=\"text-align:right\">"
         "<div style=\"font-size:11px;font-weight:800;color:#c2410c\">WASH TOTAL PAID</div>"
         "<div style=\"font-size:22px;font-weight:900\">" +
         DB::FormatKes(ticket.price_kes) + "</div></div></div>";

    // The ticket number feeds both the bar pattern and its caption, and created_at becomes the
    // stamp's date.
    h += "<div class=\"jr-foot\"><div>" + BarcodeSvg(ticket.ticket_no) +
         "<div class=\"jr-sub\" style=\"margin-top:6px\">Please inspect your vehicle interior "
         "&amp; valuables before leaving the wash bay.</div></div><div>" +
         StampSvg(settings, ticket.created_at, "WASH PAID") + "</div></div>";
    h += "</div>";
    return h;
}
