// The one-row settings table and the three business presets.
#include <algorithm>

#include "store/garage_db.h"
#include "store/statement.h"

// The record is reset first, so a missing row yields defaults rather than leftover values from the
// caller's record. Columns are then read in table order, which lets Column's forward search match
// each name on its first try.
void TGarageDB::LoadSettings(TGarageSettings& out) {
    out = TGarageSettings{};
    TStatement q(*this, "SELECT * FROM settings WHERE id = 1;");
    if (!q.Step()) return;
    out.workshop_name = q.Text("workshop_name");
    out.preset_type = q.Text("preset_type");
    out.tagline = q.Text("tagline");
    out.address_line = q.Text("address_line");
    out.phone_email = q.Text("phone_email");
    out.kra_pin = q.Text("kra_pin");
    out.paybill_till = q.Text("paybill_till");
    out.default_commission_pct = q.Float("default_commission_pct");
    out.vat_rate = q.Float("vat_rate");
    out.default_service_interval_km = q.Int32("default_service_interval_km");
    out.receipt_footer = q.Text("receipt_footer");
    out.brand_color = q.Text("brand_color");
    out.logo_data_uri = q.Text("logo_data_uri");
    out.sign1_title = q.Text("sign1_title");
    out.sign2_title = q.Text("sign2_title");
    out.sign3_title = q.Text("sign3_title");
}

// Returns false with a message only when the workshop name is empty after trimming. Database
// failures throw from TStatement instead of returning.
bool TGarageDB::SaveSettings(const TGarageSettings& s, std::string& error) {
    error.clear();
    if (Trim(s.workshop_name).empty()) {
        error = "Workshop name cannot be empty.";
        return false;
    }
    // The value is rounded and then clamped: 120 becomes 100 and -5 becomes 0.
    const double commission = std::clamp(RoundMoney(s.default_commission_pct), 0.0, 100.0);
    // Any interval below 500 km, including 0 from a freshly reset record, falls back to 5000. An
    // interval of 800 is kept as it is.
    const int interval =
        s.default_service_interval_km < 500 ? 5000 : s.default_service_interval_km;
    const double vat = NormaliseVatRate(s.vat_rate);
    std::string brand = Trim(s.brand_color);
    // Falls back to the same orange used by the express_carwash and auto_garage presets.
    if (brand.empty()) brand = "#ea580c";

    // If Run throws, the guard's destructor rolls back, so the row is never left half-updated.
    // Inside an outer write, this guard joins that transaction instead of beginning its own.
    TWriteTransaction tx(*this);
    TStatement(*this,
               "UPDATE settings SET   workshop_name = :wn, preset_type = :pt, tagline = :tg, "
               "address_line = :ad, phone_email = :pe,   kra_pin = :kp, paybill_till = :pb, "
               "default_commission_pct = :dc, vat_rate = :vr,   default_service_interval_km = "
               ":si, receipt_footer = :rf, brand_color = :bc, logo_data_uri = :lg,   sign1_title "
               "= :s1, sign2_title = :s2, sign3_title = :s3 WHERE id = 1;")
        .Bind(":wn", Trim(s.workshop_name))
        .Bind(":pt", Trim(s.preset_type))
        .Bind(":tg", Trim(s.tagline))
        .Bind(":ad", Trim(s.address_line))
        .Bind(":pe", Trim(s.phone_email))
        .Bind(":kp", Trim(s.kra_pin))
        .Bind(":pb", Trim(s.paybill_till))
        .Bind(":dc", commission)
        .Bind(":vr", vat)
        .Bind(":si", interval)
        .Bind(":rf", Trim(s.receipt_footer))
        .Bind(":bc", brand)
        .Bind(":lg", s.logo_data_uri)
        .Bind(":s1", Trim(s.sign1_title))
        .Bind(":s2", Trim(s.sign2_title))
        .Bind(":s3", Trim(s.sign3_title))
        .Run();
    tx.Commit();
    return true;
}

// Changes only the record in memory, and leaves the name and contact fields alone. The key is
// trimmed and lower-cased, so " Tyre_Spares " selects the tyre preset. Any other key, including an
// empty one, selects auto_garage.
void TGarageDB::ApplyPreset(const std::string& key, TGarageSettings& s) {
    const std::string k = LowerAscii(Trim(key));
    if (k == "express_carwash") {
        s.preset_type = "express_carwash";
        s.tagline = "Express Car Wash, Full Valet, Interior Detailing & Attendant Commission Desk";
        s.default_commission_pct = 20.0;
        s.vat_rate = 16.0;
        s.default_service_interval_km = 5000;
        s.brand_color = "#ea580c";
        s.sign1_title = "Wash Bay Lead";
        s.sign2_title = "Bay Cashier";
        s.sign3_title = "Car Wash Manager";
    } else if (k == "tyre_spares") {
        s.preset_type = "tyre_spares";
        s.tagline = "Tyre Fitting, Wheel Alignment, Brakes, Lubricants & Genuine Spares Center";
        s.default_commission_pct = 10.0;
        s.vat_rate = 16.0;
        s.default_service_interval_km = 10000;
        s.brand_color = "#c2410c";
        s.sign1_title = "Tyre & Bay Technician";
        s.sign2_title = "Spares Counter Officer";
        s.sign3_title = "Center Director";
    } else {
        s.preset_type = "auto_garage";
        s.tagline =
            "Diagnostics, Mechanical Repairs, Genuine Spares, Service Reminders & Express Wash";
        s.default_commission_pct = 15.0;
        s.vat_rate = 16.0;
        s.default_service_interval_km = 5000;
        s.brand_color = "#ea580c";
        s.sign1_title = "Lead Mechanic";
        s.sign2_title = "Service Advisor";
        s.sign3_title = "Workshop Manager";
    }
}
