// Settings, presets, staff, vehicles and spare parts. The handlers pass the
// request's values to the store as read; the store trims, normalises and
// validates.
#include "api/json_body.h"
#include "api/json_writer.h"
#include "api/route_handlers.h"
#include "store/garage_db.h"

namespace api {

namespace {

// {"ok":true,"id":N,"<idKey>":N}
std::string IdAnswer(const char* idKey, int id) {
    // Built by plain concatenation, so idKey is inserted unescaped and each caller passes a fixed
    // literal; IdAnswer("partId", 12) gives {"ok":true,"id":12,"partId":12}.
    const std::string n = std::to_string(id);
    return std::string("{\"ok\":true,\"id\":") + n + ",\"" + idKey + "\":" + n + "}";
}

// Fixed answer for handlers that report nothing beyond success.
const char* const kOk = "{\"ok\":true}";

}  // namespace

// The preset is applied to the stored settings rather than to defaults, so any field the preset
// leaves alone keeps its saved value; without a preset key 'auto_garage' is used.
void HandlePreset(TRouteContext& ctx) {
    auto body = RequireBody(ctx);
    if (!body) return;
    TGarageSettings settings;
    ctx.db.LoadSettings(settings);
    TGarageDB::ApplyPreset(GetTextField(body, {"presetType", "preset"}, "auto_garage"), settings);
    std::string error;
    // A failed save answers 400 with the store's sentence and kOk is not sent.
    if (!ctx.db.SaveSettings(settings, error)) return SendRefusal(ctx, error);
    SendJson(ctx.response, 200, kOk);
}

// Loading first makes this a partial update: a body of {"tagline":"x"} changes only the tagline
// and saves every other field as it was.
void HandleSettings(TRouteContext& ctx) {
    auto body = RequireBody(ctx);
    if (!body) return;
    TGarageSettings s;
    ctx.db.LoadSettings(s);
    // Each field keeps its stored value when its keys are absent or mistyped.
    s.workshop_name = GetTextField(body, {"workshopName", "businessName"}, s.workshop_name);
    s.tagline = GetTextField(body, {"tagline"}, s.tagline);
    s.address_line = GetTextField(body, {"addressLine"}, s.address_line);
    s.phone_email = GetTextField(body, {"phoneEmail"}, s.phone_email);
    s.kra_pin = GetTextField(body, {"kraPin", "kraPinInfo"}, s.kra_pin);
    s.paybill_till = GetTextField(body, {"paybillTill", "tillPaybillInfo"}, s.paybill_till);
    // Percentages and the VAT rate are read as floats, the service interval as a whole number.
    s.default_commission_pct =
        GetFloatField(body, {"defaultCommissionPct", "commissionPct"}, s.default_commission_pct);
    s.vat_rate = GetFloatField(body, {"vatRate", "defaultVatRate"}, s.vat_rate);
    s.default_service_interval_km =
        GetIntField(body, {"defaultServiceIntervalKm"}, s.default_service_interval_km);
    s.receipt_footer = GetTextField(body, {"receiptFooter"}, s.receipt_footer);
    s.brand_color = GetTextField(body, {"brandColor"}, s.brand_color);
    s.logo_data_uri = GetTextField(body, {"logoDataURI"}, s.logo_data_uri);
    s.sign1_title = GetTextField(body, {"sign1Title"}, s.sign1_title);
    s.sign2_title = GetTextField(body, {"sign2Title"}, s.sign2_title);
    s.sign3_title = GetTextField(body, {"sign3Title"}, s.sign3_title);
    // preset_type changes only through "/api/preset".
    std::string error;
    if (!ctx.db.SaveSettings(s, error)) return SendRefusal(ctx, error);
    SendJson(ctx.response, 200, kOk);
}

// An absent id is sent as 0 and an absent commission as -1, unchanged; the answer carries the id
// SaveMechanic reports back through mechanicId.
void HandleMechanic(TRouteContext& ctx) {
    auto body = RequireBody(ctx);
    if (!body) return;
    int mechanicId = 0;
    std::string error;
    const bool ok = ctx.db.SaveMechanic(
        GetIntField(body, {"id", "mechanicId"}, 0), GetTextField(body, {"staffCode", "code"}, ""),
        GetTextField(body, {"fullName", "name"}, ""), GetTextField(body, {"role"}, "Mechanic"),
        GetTextField(body, {"phone"}, ""), GetTextField(body, {"specialty"}, ""),
        GetFloatField(body, {"commissionPct", "commission"}, -1), mechanicId, error);
    if (!ok) return SendRefusal(ctx, error);
    SendJson(ctx.response, 200, IdAnswer("mechanicId", mechanicId));
}

// The odometer keys are tried with 'currentOdometerKm' first, the reverse of job card opening,
// where 'mileageKm' wins when both are sent.
void HandleVehicle(TRouteContext& ctx) {
    auto body = RequireBody(ctx);
    if (!body) return;
    int vehicleId = 0;
    std::string error;
    const bool ok = ctx.db.RegisterVehicle(
        GetTextField(body, {"plateNo", "plate"}, ""), GetTextField(body, {"makeModel", "model"}, ""),
        GetTextField(body, {"vehicleClass", "class"}, "Saloon"),
        GetTextField(body, {"ownerName", "owner"}, ""),
        GetTextField(body, {"ownerPhone", "phone"}, ""),
        GetIntField(body, {"currentOdometerKm", "mileageKm", "odometerKm"}, 0),
        GetIntField(body, {"nextServiceKm"}, 0), GetTextField(body, {"notes"}, ""), vehicleId,
        error);
    if (!ok) return SendRefusal(ctx, error);
    SendJson(ctx.response, 200, IdAnswer("vehicleId", vehicleId));
}

// Without the keys, a part is filed under 'General' with reorder level 5 and zero prices and
// stock.
void HandlePart(TRouteContext& ctx) {
    auto body = RequireBody(ctx);
    if (!body) return;
    int partId = 0;
    std::string error;
    const bool ok = ctx.db.SavePart(
        GetTextField(body, {"sku", "code"}, ""), GetTextField(body, {"partName", "name"}, ""),
        GetTextField(body, {"category"}, "General"),
        GetFloatField(body, {"buyingPriceKES", "buyingCostKES", "buyingPrice"}, 0),
        GetFloatField(body, {"sellingPriceKES", "sellingPrice", "priceKES"}, 0),
        GetFloatField(body, {"stockQty", "qty"}, 0), GetFloatField(body, {"reorderLevel"}, 5),
        partId, error);
    if (!ok) return SendRefusal(ctx, error);
    SendJson(ctx.response, 200, IdAnswer("partId", partId));
}

// The new stock quantity is whatever the store reports after the addition, not computed here; an
// absent new buying price is sent as 0.
void HandleRestock(TRouteContext& ctx) {
    auto body = RequireBody(ctx);
    if (!body) return;
    double newStockQty = 0;
    std::string error;
    const bool ok = ctx.db.RestockPart(
        GetIntField(body, {"partId", "id"}, 0), GetFloatField(body, {"addQty", "qty"}, 0),
        GetFloatField(body, {"newBuyingPriceKES", "buyingPriceKES"}, 0), newStockQty, error);
    if (!ok) return SendRefusal(ctx, error);
    // A small reserve suits this two-member answer.
    TJsonWriter out(48);
    out.BeginObject();
    out.Member("ok", true);
    out.Member("newStockQty", newStockQty);
    out.EndObject();
    SendJsonText(ctx, 200, out.Take());
}

}  // namespace api
