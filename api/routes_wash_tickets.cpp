// Wash tickets: log one (already paid) and show it again with its ticket
// HTML and 80 mm slip. A wash ticket has no pickup message.
#include "api/json_body.h"
#include "api/json_writer.h"
#include "api/route_handlers.h"
#include "documents/receipt_formatter.h"
#include "store/garage_db.h"

namespace api {

namespace {

// Only the ticket HTML and slip are written; unlike job cards there is no 'whatsappText' member.
void WriteTicketDocuments(TJsonWriter& out, const TWashTicketRecord& ticket,
                          const TGarageSettings& settings) {
    out.Member("ticketHTML", TReceiptFormatter::WashTicketHtml(ticket, settings));
    out.Member("thermal80mm", TReceiptFormatter::WashSlipText(ticket, settings));
}

// Smaller reserve than the job card answers, which carry a third document.
constexpr std::size_t kTicketAnswerReserve = 32 * 1024;

}  // namespace

// Attendant values fall back to the mechanic keys, so a client sending 'mechanicId' and
// 'mechanicName' is read the same; payment defaults to 'Cash' and the package to 'Body Wash'.
void HandleWashTicket(TRouteContext& ctx) {
    auto body = RequireBody(ctx);
    if (!body) return;
    TWashTicketRecord ticket;
    std::string error;
    const bool ok = ctx.db.CreateWashTicket(
        GetTextField(body, {"plateNo", "plate"}, ""),
        GetTextField(body, {"vehicleClass", "class"}, "Saloon"),
        GetTextField(body, {"packageName", "package"}, "Body Wash"),
        GetIntField(body, {"attendantId", "mechanicId"}, 0),
        GetTextField(body, {"attendantName", "mechanicName"}, ""),
        GetFloatField(body, {"priceKES", "amountKES", "price"}, 0),
        GetTextField(body, {"paymentMode"}, "Cash"), GetTextField(body, {"paymentRef"}, ""),
        GetTextField(body, {"ownerPhone", "phone"}, ""), GetTextField(body, {"notes"}, ""),
        ticket, error);
    // A refusal answers 400 with the store's sentence before any document is rendered.
    if (!ok) return SendRefusal(ctx, error);

    TGarageSettings settings;
    ctx.db.LoadSettings(settings);
    TJsonWriter out(kTicketAnswerReserve);
    out.BeginObject();
    out.Member("ok", true);
    // Price and commission are read back from the ticket the store filled.
    out.Member("id", ticket.id);
    out.Member("ticketNo", ticket.ticket_no);
    out.Member("priceKES", ticket.price_kes);
    out.Member("commissionKES", ticket.commission_kes);
    WriteTicketDocuments(out, ticket, settings);
    out.EndObject();
    SendJsonText(ctx, 200, out.Take());
}

// Same lookup rule as job cards: a positive 'id' wins, otherwise the trimmed 'no' selects the
// ticket.
void HandleWashView(TRouteContext& ctx) {
    const int id = QueryInt(ctx.request.query, "id");
    TWashTicketRecord ticket;
    const bool found =
        id > 0 ? ctx.db.LoadWashTicket(id, ticket)
               : ctx.db.FindWashTicketByNumber(QueryText(ctx.request.query, "no"), ticket);
    // Not found answers 404 through ErrorBody.
    if (!found) return SendJson(ctx.response, 404, ErrorBody("Wash ticket not found."));

    TGarageSettings settings;
    ctx.db.LoadSettings(settings);
    TJsonWriter out(kTicketAnswerReserve);
    out.BeginObject();
    out.Member("ok", true);
    out.Member("id", ticket.id);
    out.Member("ticketNo", ticket.ticket_no);
    WriteTicketDocuments(out, ticket, settings);
    out.EndObject();
    SendJsonText(ctx, 200, out.Take());
}

}  // namespace api
