// Wash tickets: money, payment modes, shields and vehicle/attendant credits.
#include <tuple>

#include "tests/store/store_fixture.h"

namespace {
// The ticket is for a registered vehicle with a 20 % attendant. VAT is taken out of the price, 500
// - 500 / 1.16 = 68.97 at the default rate. The commission is 20 % of 500 = 100, credited to the
// attendant's totals together with the wash count and revenue.
TEST_F(StoreTest, WashTicketMoneyAndCredits) {
    int attendant = 0, vehicle = 0;
    std::string error;
    ASSERT_TRUE(Db().SaveMechanic(0, "", "Mary Atieno", "Wash Attendant", "", "", 20, attendant,
                                  error));
    ASSERT_TRUE(Db().RegisterVehicle("KDA123A", "Prado", "SUV", "Ann", "", 0, 0, "", vehicle,
                                     error));
    TWashTicketRecord t;
    // The lower-case, spaced plate must match the registered one. A blank package gives the
    // default package name and padded notes come back trimmed. The class passed here replaces the
    // vehicle's stored class, while its make and owner stay.
    ASSERT_TRUE(Db().CreateWashTicket("kda 123a", "Saloon", " ", attendant, "", 500, "paybill",
                                      "", "0722 000 001", " wax ", t, error))
        << error;
    EXPECT_EQ(t.ticket_no, "WSH-2025-0001");
    EXPECT_EQ(t.package_name, "Body Wash");
    EXPECT_EQ(t.attendant_name, "Mary Atieno");
    EXPECT_EQ(t.vat_amount_kes, 68.97);
    EXPECT_EQ(t.commission_kes, 100);
    EXPECT_EQ(t.payment_mode, "M-Pesa");
    EXPECT_EQ(t.owner_phone, "+254722000001");
    EXPECT_EQ(t.notes, "wax");
    EXPECT_EQ(t.vehicle_id, vehicle);
    TVehicleRecord v;
    Db().LoadVehicle(vehicle, v);
    EXPECT_EQ(v.vehicle_class, "Saloon");
    EXPECT_EQ(v.make_model, "Prado");
    EXPECT_EQ(v.owner_name, "Ann");
    EXPECT_EQ(v.total_visits, 1);
    EXPECT_EQ(v.total_spent_kes, 500);
    TMechanicRecord m;
    Db().LoadMechanic(attendant, m);
    EXPECT_EQ(m.washes_completed, 1);
    EXPECT_EQ(m.total_revenue_kes, 500);
    EXPECT_EQ(m.total_commission_kes, 100);
    TWashTicketRecord found;
    // Lookup by ticket number trims surrounding spaces.
    ASSERT_TRUE(Db().FindWashTicketByNumber(" WSH-2025-0001 ", found));
    EXPECT_EQ(found.id, t.id);
}

// With VAT at 0, no ticket carries VAT. Pending, credit and empty modes are stored as cash. With
// attendant id 0, the ticket takes the default bay attendant name and a 15 % commission (75 of
// 500) that no mechanic record receives.
TEST_F(StoreTest, WashTicketModesVatOffAndNoAttendant) {
    TGarageSettings s;
    Db().LoadSettings(s);
    s.vat_rate = 0;
    std::string error;
    ASSERT_TRUE(Db().SaveSettings(s, error));
    const std::pair<std::string, std::string> modes[] = {
        {"pending", "Cash"}, {"credit", "Cash"}, {"paybill", "M-Pesa"}, {"", "Cash"}};
    for (const auto& [mode, stored] : modes) {
        TWashTicketRecord t;
        ASSERT_TRUE(Db().CreateWashTicket("KCB 777X", "", "", 0, "", 500, mode, "", "", "", t, error));
        EXPECT_EQ(t.payment_mode, stored) << mode;
        EXPECT_EQ(t.vat_amount_kes, 0);
        EXPECT_EQ(t.attendant_name, "Wash Bay Attendant");
        EXPECT_EQ(t.attendant_id, 0);
        EXPECT_EQ(t.commission_kes, 75);  // default 15 % on the ticket, nobody credited
    }
    TVehicleRecord v;
    ASSERT_TRUE(Db().FindVehicleByPlate("KCB777X", v));
    // Four tickets for an unknown plate create the vehicle once, with walk-in defaults. Each
    // ticket then adds one visit and 500 spent, so the totals are 4 visits and 2000.
    EXPECT_EQ(v.total_visits, 4);
    EXPECT_EQ(v.total_spent_kes, 2000);
    EXPECT_EQ(v.make_model, "General Vehicle");
    EXPECT_EQ(v.owner_name, "Walk-In Owner");
}

// Each refusal returns its message and leaves the database exactly as it was. The job card opened
// first holds the payment reference that the third case reuses.
TEST_F(StoreTest, WashTicketRefusalsWriteNothing) {
    TJobCardRecord card;
    std::string error;
    ASSERT_TRUE(Db().OpenJobCard("KDA123A", "", "", "", "", 0, 0, 0, "", 0, 0, 0, 100, "", "paid",
                                 "cash", "QK7X912", card, error));
    const std::string before = Dump();
    // The third reference, in lower case and with spaces, normalises to the stored one, so the
    // duplicate check matches across job cards and wash tickets. A price of 0.009 counts as not
    // above zero.
    const std::tuple<std::string, double, std::string, std::string> cases[] = {
        {"k1", 500, "", "Please enter a valid vehicle number plate for the wash ticket."},
        {"KDA123A", 0.009, "", "Wash ticket price must be greater than KES 0.00."},
        {"KDA123A", 500, "qk7 x91 2",
         "DUPLICATE PAYMENT REF: Code QK7X912 was already recorded on JOB-2025-0001."},
    };
    for (const auto& [plate, price, ref, message] : cases) {
        TWashTicketRecord t;
        EXPECT_FALSE(Db().CreateWashTicket(plate, "", "", 0, "", price, "mpesa", ref, "", "", t,
                                           error));
        EXPECT_EQ(error, message);
    }
    EXPECT_EQ(Dump(), before);
}
}  // namespace
