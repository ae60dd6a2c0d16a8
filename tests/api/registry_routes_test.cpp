// Settings, presets, staff, vehicles, parts and restock over the route table.
#include <functional>

#include "api_fixture.h"

namespace apitest {
namespace {

class RegistryRoutes : public ApiFixture {
protected:
    // Loads the settings straight from the store, bypassing the routes, so checks see what was
    // actually saved.
    TGarageSettings Settings() {
        TGarageSettings s;
        db_->LoadSettings(s);
        return s;
    }
    // Compares the whole body against ErrorBody, so both the message text and the envelope around
    // it are checked.
    void ExpectError(const TApiResponse& r, int status, const std::string& message) {
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.body, api::ErrorBody(message));
    }
};

// Every POST route gives the same 400 and generic message for an empty, whitespace-only or
// non-object body. A cut-off object below is a parse failure and gives 500 instead. The final
// count shows no route wrote a row.
TEST_F(RegistryRoutes, BodyMustBeAJsonObject) {
    const char* routes[] = {"/api/preset",  "/api/settings",     "/api/mechanic",
                            "/api/vehicle", "/api/part",         "/api/restock",
                            "/api/job-card", "/api/job-complete", "/api/wash-ticket"};
    const char* badBodies[] = {"", "  \r\n ", "[]", "\"text\"", "5", "null"};
    for (const char* route : routes) {
        for (const char* body : badBodies) {
            TApiResponse r = Call("POST", route, body);
            EXPECT_EQ(r.status, 400) << route << " " << body;
            EXPECT_EQ(r.body,
                      "{\"ok\":false,\"error\":\"Please check the entered details and try again.\"}");
        }
        TApiResponse broken = Call("POST", route, "{\"workshopName\": \"Kam");
        EXPECT_EQ(broken.status, 500) << route;
        EXPECT_EQ(Parse(broken)["ok"], false);
    }
    EXPECT_EQ(Count("job_cards") + Count("wash_tickets") + Count("vehicles") + Count("parts") +
                  Count("mechanics"),
              0);
}

// A known path with the wrong method gets the same 404 body as an unknown path.
TEST_F(RegistryRoutes, WrongMethodIsRouteNotFound) {
    for (const char* route : {"/api/preset", "/api/job-card", "/api/export-reports"}) {
        TApiResponse r = Get(route);
        EXPECT_EQ(r.status, 404) << route;
        EXPECT_EQ(r.body, "{\"ok\":false,\"error\":\"Route not found.\"}");
    }
    EXPECT_EQ(Call("POST", "/api/job-view", "{}").status, 404);
    // Route matching is case-sensitive, so a capitalised path is not found.
    EXPECT_EQ(Get("/api/State").status, 404);  // paths are case-sensitive
}

// The tyre_spares preset rewrites the tagline, commission, service interval, colour and signature
// titles, but leaves the stored workshop name as it was.
TEST_F(RegistryRoutes, PresetTyreSparesKeepsTheName) {
    TApiResponse r = Post("/api/preset", {{"preset", "tyre_spares"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"ok\":true}");
    TGarageSettings s = Settings();
    EXPECT_EQ(s.preset_type, "tyre_spares");
    EXPECT_EQ(s.tagline, "Tyre Fitting, Wheel Alignment, Brakes, Lubricants & Genuine Spares Center");
    EXPECT_EQ(s.default_commission_pct, 10);
    EXPECT_EQ(s.default_service_interval_km, 10000);
    EXPECT_EQ(s.brand_color, "#c2410c");
    EXPECT_EQ(s.sign1_title, "Tyre & Bay Technician");
    EXPECT_EQ(s.sign2_title, "Spares Counter Officer");
    EXPECT_EQ(s.sign3_title, "Center Director");
    EXPECT_EQ(s.workshop_name, "Morvek Auto Garage & Express Wash");

    // "presetType" is tried first; an empty body selects the garage preset.
    Post("/api/preset", {{"presetType", "express_carwash"}, {"preset", "tyre_spares"}});
    // presetType is read before preset, so its value wins when both are present.
    EXPECT_EQ(Settings().preset_type, "express_carwash");
    Post("/api/preset", Json::object());
    // An empty object falls back to the garage preset, which also brings back its 15% default
    // commission.
    EXPECT_EQ(Settings().preset_type, "auto_garage");
    EXPECT_EQ(Settings().default_commission_pct, 15);
}

TEST_F(RegistryRoutes, PresetRefusedWhenStoredNameIsEmpty) {
    // A stored name of only spaces counts as empty, so the preset is refused and preset_type stays
    // unchanged.
    Sql("UPDATE settings SET workshop_name = '  ' WHERE id = 1;");
    ExpectError(Post("/api/preset", {{"preset", "tyre_spares"}}), 400,
                "Workshop name cannot be empty.");
    EXPECT_EQ(Settings().preset_type, "auto_garage");
}

TEST_F(RegistryRoutes, SettingsOverwriteOnlyWhatIsGiven) {
    // The cases run in order against one store, so each check sees the writes of the earlier
    // cases: the name set by the fourth case is still there after the fifth and sixth.
    const TGarageSettings before = Settings();
    struct Case {
        const char* body;
        std::function<void(const TGarageSettings&)> check;
    };
    // The fifth case shows that a workshopName of the wrong type still keeps businessName from
    // being used, and the name does not change.
    const Case cases[] = {
        {R"({"vatRate": 5})",
         [&](const TGarageSettings& s) {
             // A vatRate of 5 leaves the rate at 16, so that value is not taken. The second case
             // shows that defaultVatRate is an accepted alias, and the third that a rate sent as a
             // string is ignored, so the 0 stays.
             EXPECT_EQ(s.vat_rate, 16);
             EXPECT_EQ(s.tagline, before.tagline);
         }},
        {R"({"defaultVatRate": 0})", [](const TGarageSettings& s) { EXPECT_EQ(s.vat_rate, 0); }},
        {R"({"vatRate": "16"})", [](const TGarageSettings& s) { EXPECT_EQ(s.vat_rate, 0); }},
        {R"({"businessName": "Kamau Motors"})",
         [](const TGarageSettings& s) { EXPECT_EQ(s.workshop_name, "Kamau Motors"); }},
        {R"({"workshopName": 5, "businessName": "Ignored"})",
         [](const TGarageSettings& s) { EXPECT_EQ(s.workshop_name, "Kamau Motors"); }},
        {R"({"kraPinInfo": "PIN: P051234567X", "tillPaybillInfo": "Till 55555",
             "commissionPct": 12.5, "defaultServiceIntervalKm": 7000, "receiptFooter": "Asante",
             "brandColor": "#123456", "logoDataURI": " data:x ", "sign1Title": "A",
             "sign2Title": "B", "sign3Title": "C", "tagline": "T", "addressLine": "Thika Rd",
             "phoneEmail": "0700", "presetType": "tyre_spares"})",
         [](const TGarageSettings& s) {
             EXPECT_EQ(s.kra_pin, "PIN: P051234567X");
             EXPECT_EQ(s.paybill_till, "Till 55555");
             EXPECT_EQ(s.default_commission_pct, 12.5);
             EXPECT_EQ(s.default_service_interval_km, 7000);
             EXPECT_EQ(s.receipt_footer, "Asante");
             EXPECT_EQ(s.brand_color, "#123456");
             // The logo URI is stored exactly as sent, spaces included.
             EXPECT_EQ(s.logo_data_uri, " data:x ");
             EXPECT_EQ(s.sign1_title + s.sign2_title + s.sign3_title, "ABC");
             EXPECT_EQ(s.tagline, "T");
             EXPECT_EQ(s.address_line, "Thika Rd");
             EXPECT_EQ(s.phone_email, "0700");
             // presetType in a settings body is ignored, because only the preset route changes it.
             EXPECT_EQ(s.preset_type, "auto_garage");  // only the preset route sets it
             EXPECT_EQ(s.workshop_name, "Kamau Motors");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TApiResponse r = Call("POST", "/api/settings", c.body);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "{\"ok\":true}");
        c.check(Settings());
    }
    // An empty name is refused with 400, and the name already stored stays as it was.
    ExpectError(Post("/api/settings", {{"workshopName", ""}}), 400,
                "Workshop name cannot be empty.");
    EXPECT_EQ(Settings().workshop_name, "Kamau Motors");
}

TEST_F(RegistryRoutes, MechanicCreateAndUpdate) {
    TApiResponse r = Post("/api/mechanic", {{"name", "Otieno Ouma"}, {"phone", "0712345678"}});
    ASSERT_EQ(r.status, 200) << r.body;
    // The new row's id comes back under two keys, id and mechanicId.
    EXPECT_EQ(r.body, "{\"ok\":true,\"id\":1,\"mechanicId\":1}");
    TMechanicRecord m;
    ASSERT_TRUE(db_->LoadMechanic(1, m));
    // Without a commission in the body, the new mechanic gets the settings' default commission.
    EXPECT_EQ(m.commission_pct, 15);  // the settings' default
    EXPECT_EQ(m.role, "Mechanic");
    EXPECT_FALSE(m.staff_code.empty());

    // A body carrying mechanicId updates that row instead of adding one, and fullName and
    // commission are accepted aliases.
    r = Post("/api/mechanic", {{"mechanicId", 1}, {"fullName", "Otieno O."}, {"commission", 20}});
    EXPECT_EQ(r.body, "{\"ok\":true,\"id\":1,\"mechanicId\":1}");
    ASSERT_TRUE(db_->LoadMechanic(1, m));
    EXPECT_EQ(m.full_name, "Otieno O.");
    EXPECT_EQ(m.commission_pct, 20);

    // A body with no name is refused, and the count of 1 shows nothing was inserted.
    ExpectError(Post("/api/mechanic", {{"role", "Wash Attendant"}}), 400,
                "Mechanic or wash attendant full name is required.");
    EXPECT_EQ(Count("mechanics"), 1);
}

// plate, model, mileageKm and owner are accepted aliases, and a lower-case plate is accepted.
// vehicle_class defaults to Saloon.
TEST_F(RegistryRoutes, VehicleRegisterWithAliases) {
    TApiResponse r = Post("/api/vehicle", {{"plate", "kda 123a"}, {"model", "Toyota Fielder"},
                                           {"mileageKm", 45000}, {"owner", "Wanjiru"}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body, "{\"ok\":true,\"id\":1,\"vehicleId\":1}");
    TVehicleRecord v;
    ASSERT_TRUE(db_->LoadVehicle(1, v));
    EXPECT_EQ(v.current_odometer_km, 45000);
    EXPECT_EQ(v.make_model, "Toyota Fielder");
    EXPECT_EQ(v.vehicle_class, "Saloon");

    // A two-character plate fails the plate check. A valid plate with no make and model fails the
    // next check.
    ExpectError(Post("/api/vehicle", {{"plateNo", "K1"}, {"makeModel", "X"}}), 400,
                "Please enter a valid vehicle number plate (e.g. KDA 123A).");
    ExpectError(Post("/api/vehicle", {{"plateNo", "KDB 111B"}}), 400,
                "Please enter the vehicle Make and Model (e.g. Toyota Fielder).");
}

// code, name, buyingPrice, priceKES and qty are accepted aliases. Without them, the category
// defaults to General and the reorder level to 5.
TEST_F(RegistryRoutes, PartAndRestock) {
    TApiResponse r = Post("/api/part", {{"code", "OF-01"}, {"name", "Oil Filter"},
                                        {"buyingPrice", 300}, {"priceKES", 450}, {"qty", 10}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body, "{\"ok\":true,\"id\":1,\"partId\":1}");
    TPartRecord p;
    ASSERT_TRUE(db_->LoadPart(1, p));
    EXPECT_EQ(p.category, "General");  // the default category
    EXPECT_EQ(p.reorder_level, 5);
    EXPECT_EQ(p.selling_price_kes, 450);

    // Restocking takes fractional amounts: 10 + 2.5 = 12.5, then one more through the id and qty
    // aliases gives 13.5. A buying price sent with a restock replaces the stored one.
    r = Post("/api/restock", {{"partId", 1}, {"addQty", 2.5}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"ok\":true,\"newStockQty\":12.5}");
    r = Post("/api/restock", {{"id", 1}, {"qty", 1}, {"buyingPriceKES", 320}});
    EXPECT_EQ(Parse(r)["newStockQty"], 13.5);
    ASSERT_TRUE(db_->LoadPart(1, p));
    EXPECT_EQ(p.buying_price_kes, 320);

    // An unknown part id and a missing quantity, treated as zero, are both refused, and so are a
    // one-character SKU and a part with no selling price.
    ExpectError(Post("/api/restock", {{"partId", 99}, {"addQty", 1}}), 400,
                "Selected spare part was not found.");
    ExpectError(Post("/api/restock", {{"partId", 1}}), 400,
                "Restock quantity must be greater than zero.");
    ExpectError(Post("/api/part", {{"sku", "X"}, {"partName", "Bolt"}, {"sellingPriceKES", 5}}),
                400, "Please enter a valid Part SKU or Code (at least 2 characters).");
    ExpectError(Post("/api/part", {{"sku", "BX-1"}, {"partName", "Bolt"}}), 400,
                "Selling price must be greater than KES 0.00.");
}

}  // namespace
}  // namespace apitest
