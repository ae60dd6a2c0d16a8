// The 80 mm receipt texts of job cards and wash tickets.
#include "documents/doc_text.h"
#include "documents/receipt_formatter.h"
#include "store/garage_db.h"

namespace {
using F = TReceiptFormatter;
using DB = TGarageDB;

// Separator rules exactly one slip width wide: thin ones between sections and thick ones around
// the total.
const std::string kThin(F::SlipWidth, '-');
const std::string kThick(F::SlipWidth, '=');

// Lines joined with CR LF; trailing whitespace of the whole text dropped.
std::string JoinSlip(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    // Scanning back stops at the first byte above 32. Leading and inner blank lines stay, and a
    // slip made only of empty lines becomes an empty string.
    std::size_t end = out.size();
    while (end > 0 && static_cast<unsigned char>(out[end - 1]) <= 32) --end;
    out.resize(end);
    return out;
}

// The reference line is added only when the reference is not blank after trimming.
void AddPayment(std::vector<std::string>& l, const std::string& mode, const std::string& ref) {
    l.push_back(F::TwoColumnLine("Payment Mode:", mode));
    if (!DB::Trim(ref).empty()) l.push_back(F::TwoColumnLine("Payment Ref:", ref));
}
}  // namespace

// Lines are collected top to bottom and then joined. The workshop header goes through WrapLines,
// so a long name or address takes several centred lines. The title switches to the tax invoice
// once is_completed is set.
std::string TReceiptFormatter::JobSlipText(const TJobCardRecord& job,
                                           const TGarageSettings& settings) {
    std::vector<std::string> l;
    WrapLines(l, DB::UpperAscii(settings.workshop_name), true);
    WrapLines(l, settings.address_line, true);
    WrapLines(l, settings.kra_pin, true);
    l.push_back(kThick);
    l.push_back(CenterLine(job.is_completed ? "GARAGE TAX INVOICE & GATE RELEASE"
                                            : "WORKSHOP JOB CARD"));
    l.push_back(kThin);
    l.push_back(TwoColumnLine("Job Card No:", job.job_no));
    // Only the first 16 characters of created_at are shown.
    l.push_back(TwoColumnLine("Date/Time:", morvek_doc::LeftChars(job.created_at, 16)));
    l.push_back(TwoColumnLine("Number Plate:", job.plate_no));
    l.push_back(TwoColumnLine("Vehicle:", job.make_model));
    l.push_back(TwoColumnLine("Owner:", job.owner_name));
    l.push_back(TwoColumnLine("Odometer:", DB::FormatKm(job.mileage_km)));
    if (job.next_service_km > 0)
        l.push_back(TwoColumnLine("Next Service:", DB::FormatKm(job.next_service_km)));
    l.push_back(TwoColumnLine("Mechanic:", job.mechanic_name));
    l.push_back(TwoColumnLine("Status:", DB::UpperAscii(job.status)));
    l.push_back(kThin);
    // A catalogue part line appears only when part_id is positive. Its amount is quantity times
    // unit price, rounded, so 2 at 1250 gives 2500.
    if (job.part_id > 0) {
        l.push_back(TwoColumnLine(DB::FormatQuantity(job.part_qty) + "x " + job.part_name,
                                  DB::FormatKes(DB::RoundMoney(job.part_qty * job.part_unit_price_kes))));
    }
    // The 0.009 threshold keeps amounts below one cent, such as a stored 0.004, from printing a
    // line that would read as zero.
    if (job.custom_parts_kes > 0.009)
        l.push_back(TwoColumnLine("Additional Parts:", DB::FormatKes(job.custom_parts_kes)));
    l.push_back(TwoColumnLine("Workshop Labor:", DB::FormatKes(job.labor_fee_kes)));
    if (job.vat_amount_kes > 0.009)
        l.push_back(TwoColumnLine("VAT 16% Included:", DB::FormatKes(job.vat_amount_kes)));
    l.push_back(kThick);
    l.push_back(TwoColumnLine("TOTAL DUE (KES):", DB::FormatKes(job.total_kes)));
    l.push_back(kThick);
    AddPayment(l, job.payment_mode, job.payment_ref);
    // Notes that are blank after trimming add neither the rule nor the WORK line. Otherwise they
    // wrap left-aligned across as many lines as needed.
    if (!DB::Trim(job.diagnostic_notes).empty()) {
        l.push_back(kThin);
        WrapLines(l, "WORK: " + job.diagnostic_notes, false);
    }
    l.push_back(kThin);
    WrapLines(l, settings.paybill_till, true);
    WrapLines(l, settings.receipt_footer, true);
    return JoinSlip(l);
}

// Follows the job slip's layout but has no tax PIN line or itemised parts. It prints only VAT and
// the amount paid, then closes with a thank-you line above the paybill details.
std::string TReceiptFormatter::WashSlipText(const TWashTicketRecord& ticket,
                                            const TGarageSettings& settings) {
    std::vector<std::string> l;
    WrapLines(l, DB::UpperAscii(settings.workshop_name), true);
    WrapLines(l, settings.address_line, true);
    l.push_back(kThick);
    l.push_back(CenterLine("CAR WASH & DETAILING TICKET"));
    l.push_back(kThin);
    l.push_back(TwoColumnLine("Ticket No:", ticket.ticket_no));
    l.push_back(TwoColumnLine("Date/Time:", morvek_doc::LeftChars(ticket.created_at, 16)));
    l.push_back(TwoColumnLine("Plate No:", ticket.plate_no));
    l.push_back(TwoColumnLine("Vehicle Class:", ticket.vehicle_class));
    l.push_back(TwoColumnLine("Wash Package:", ticket.package_name));
    l.push_back(TwoColumnLine("Attendant:", ticket.attendant_name));
    l.push_back(kThin);
    if (ticket.vat_amount_kes > 0.009)
        l.push_back(TwoColumnLine("VAT 16% Included:", DB::FormatKes(ticket.vat_amount_kes)));
    l.push_back(kThick);
    l.push_back(TwoColumnLine("AMOUNT PAID:", DB::FormatKes(ticket.price_kes)));
    l.push_back(kThick);
    AddPayment(l, ticket.payment_mode, ticket.payment_ref);
    l.push_back(kThin);
    WrapLines(l, "Thank you for washing with us!", true);
    WrapLines(l, settings.paybill_till, true);
    return JoinSlip(l);
}
