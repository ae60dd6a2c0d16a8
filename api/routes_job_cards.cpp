// Job cards: open, update or release, and show again with the three
// documents (job card / tax invoice HTML, 80 mm slip, pickup message).
#include "api/json_body.h"
#include "api/json_writer.h"
#include "api/route_handlers.h"
#include "documents/receipt_formatter.h"
#include "store/garage_db.h"

namespace api {

namespace {

// "jobHTML", "thermal80mm", "whatsappText" from the card and fresh settings.
void WriteJobDocuments(TJsonWriter& out, const TJobCardRecord& card,
                       const TGarageSettings& settings) {
    // Renders all three documents from the same card and settings and appends them to the object
    // the caller has already begun, so open, complete and view return matching copies.
    out.Member("jobHTML", TReceiptFormatter::JobCardHtml(card, settings));
    out.Member("thermal80mm", TReceiptFormatter::JobSlipText(card, settings));
    out.Member("whatsappText", TReceiptFormatter::PickupMessage(card, settings));
}

// Reserve handed to the writer for answers that carry the three rendered documents; all three job
// card handlers share it.
constexpr std::size_t kDocumentAnswerReserve = 48 * 1024;

}  // namespace

// Each value is read from its keys in the order listed, falling back to the last argument, so a
// body with neither 'status' nor 'paymentMode' opens the card as 'Diagnosing' with payment
// 'Pending'. The store fills card on success and error on refusal.
void HandleJobCard(TRouteContext& ctx) {
    auto body = RequireBody(ctx);
    if (!body) return;
    TJobCardRecord card;
    std::string error;
    const bool ok = ctx.db.OpenJobCard(
        GetTextField(body, {"plateNo", "plate"}, ""), GetTextField(body, {"makeModel", "model"}, ""),
        GetTextField(body, {"vehicleClass", "class"}, "Saloon"),
        GetTextField(body, {"ownerName", "owner"}, ""),
        GetTextField(body, {"ownerPhone", "phone"}, ""),
        GetIntField(body, {"mileageKm", "odometerKm", "currentOdometerKm"}, 0),
        GetIntField(body, {"nextServiceKm"}, 0), GetIntField(body, {"mechanicId"}, 0),
        GetTextField(body, {"mechanicName"}, ""), GetIntField(body, {"partId"}, 0),
        GetFloatField(body, {"partQty", "qty"}, 1),
        GetFloatField(body, {"customPartsKES", "partsTotalKES", "extraPartsKES"}, 0),
        GetFloatField(body, {"laborFeeKES", "laborFee"}, 0),
        GetTextField(body, {"diagnosticNotes", "notes"}, ""),
        GetTextField(body, {"status"}, "Diagnosing"),
        GetTextField(body, {"paymentMode"}, "Pending"), GetTextField(body, {"paymentRef"}, ""),
        card, error);
    // A refusal sends the store's sentence as 400 and returns before any settings are loaded or
    // documents rendered.
    if (!ok) return SendRefusal(ctx, error);

    // Settings are loaded on every request, after the store call, so the documents carry the
    // workshop details as stored when the answer is built.
    TGarageSettings settings;
    ctx.db.LoadSettings(settings);
    TJsonWriter out(kDocumentAnswerReserve);
    out.BeginObject();
    out.Member("ok", true);
    // The card id goes out under both 'id' and 'jobId'; the amounts are read back from the card
    // the store filled, not from the request.
    out.Member("id", card.id);
    out.Member("jobId", card.id);
    out.Member("jobNo", card.job_no);
    out.Member("status", card.status);
    out.Member("partsTotalKES", card.parts_total_kes);
    out.Member("laborFeeKES", card.labor_fee_kes);
    out.Member("totalKES", card.total_kes);
    out.Member("mechanicCommissionKES", card.mechanic_commission_kes);
    WriteJobDocuments(out, card, settings);
    out.EndObject();
    SendJsonText(ctx, 200, out.Take());
}

// An absent labor fee or parts sum reaches the store as -1 rather than 0, so a missing key and an
// explicit 0 arrive as different values; status and payment default to 'Released' and 'M-Pesa',
// and a body without 'id' or 'jobId' passes id 0.
void HandleJobComplete(TRouteContext& ctx) {
    auto body = RequireBody(ctx);
    if (!body) return;
    // Unlike opening: "partsTotalKES" is no alias here, mileage has no
    // "currentOdometerKm", and "notes" is tried before "diagnosticNotes".
    TJobCardRecord card;
    std::string error;
    const bool ok = ctx.db.CompleteJobCard(
        GetIntField(body, {"id", "jobId"}, 0), GetTextField(body, {"status"}, "Released"),
        GetTextField(body, {"paymentMode"}, "M-Pesa"), GetTextField(body, {"paymentRef"}, ""),
        GetFloatField(body, {"laborFeeKES", "laborFee"}, -1),
        GetFloatField(body, {"customPartsKES", "extraPartsKES"}, -1),
        GetIntField(body, {"mileageKm", "odometerKm"}, 0), GetIntField(body, {"nextServiceKm"}, 0),
        GetTextField(body, {"notes", "diagnosticNotes"}, ""), card, error);
    if (!ok) return SendRefusal(ctx, error);

    TGarageSettings settings;
    ctx.db.LoadSettings(settings);
    TJsonWriter out(kDocumentAnswerReserve);
    out.BeginObject();
    out.Member("ok", true);
    // This answer omits 'jobId' and the parts and labor split that opening returns.
    out.Member("id", card.id);
    out.Member("jobNo", card.job_no);
    out.Member("status", card.status);
    out.Member("totalKES", card.total_kes);
    out.Member("mechanicCommissionKES", card.mechanic_commission_kes);
    WriteJobDocuments(out, card, settings);
    out.EndObject();
    SendJsonText(ctx, 200, out.Take());
}

// A positive 'id' selects the card by id and 'no' is then ignored; an absent or non-numeric id
// gives 0 from QueryInt and falls back to a lookup by the trimmed job number.
void HandleJobView(TRouteContext& ctx) {
    const int id = QueryInt(ctx.request.query, "id");
    TJobCardRecord card;
    const bool found = id > 0 ? ctx.db.LoadJobCard(id, card)
                              : ctx.db.FindJobCardByNumber(QueryText(ctx.request.query, "no"), card);
    // A missing card answers 404 through ErrorBody, not the 400 refusal used for store errors.
    if (!found) return SendJson(ctx.response, 404, ErrorBody("Job card not found."));

    TGarageSettings settings;
    ctx.db.LoadSettings(settings);
    TJsonWriter out(kDocumentAnswerReserve);
    out.BeginObject();
    out.Member("ok", true);
    out.Member("id", card.id);
    out.Member("jobNo", card.job_no);
    out.Member("plateNo", card.plate_no);
    out.Member("ownerPhone", card.owner_phone);
    out.Member("status", card.status);
    WriteJobDocuments(out, card, settings);
    out.EndObject();
    SendJsonText(ctx, 200, out.Take());
}

}  // namespace api
