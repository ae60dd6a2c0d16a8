// Vehicles, staff and parts: upsert rules, generated codes, refusals.
#include "tests/store/store_fixture.h"

namespace {
TEST_F(StoreTest, RegisterVehicleUpsertsByPlateWithoutVisits) {
    int id1 = 0, id2 = 0;
    std::string error;
    // No next-service reading is given, so next_service_km is the odometer 12000 plus the 5000
    // default, which is 17000.
    ASSERT_TRUE(Db().RegisterVehicle("kda123a", "Toyota Fielder", "", "Jane", "0700000001", 12000,
                                     0, "", id1, error));
    TVehicleRecord first;
    ASSERT_TRUE(Db().LoadVehicle(id1, first));
    EXPECT_EQ(first.next_service_km, 17000);
    // The plate normalises to the same value, so this updates the first row and returns its id.
    // The lower reading 11000 is not stored, but next_service_km is recomputed from it as 16000.
    ASSERT_TRUE(Db().RegisterVehicle("KDA-123A", "Toyota Fielder", "", "Peter", "", 11000, 0, "",
                                     id2, error));
    EXPECT_EQ(id1, id2);
    TVehicleRecord v;
    ASSERT_TRUE(Db().LoadVehicle(id1, v));
    EXPECT_EQ(v.next_service_km, 16000);
    ASSERT_TRUE(Db().FindVehicleByPlate("kda 123a", v));
    EXPECT_EQ(v.plate_no, "KDA 123A");
    EXPECT_EQ(v.owner_name, "Peter");
    // A blank phone keeps the stored number, which was saved in +254 form. Registering never
    // counts as a visit.
    EXPECT_EQ(v.owner_phone, "+254700000001");
    EXPECT_EQ(v.total_visits, 0);
    EXPECT_EQ(v.current_odometer_km, 12000);  // never goes down
    EXPECT_EQ(v.next_service_km, 16000);      // recomputed from the input reading
    EXPECT_EQ(v.vehicle_class, "Saloon");
    // Make and model are replaced, and the class text is classified, so Prado stores SUV.
    ASSERT_TRUE(Db().RegisterVehicle("KDA123A", "x", "Prado", "", "", 0, 0, "", id2, error));
    ASSERT_TRUE(Db().LoadVehicle(id1, v));
    EXPECT_EQ(v.vehicle_class, "SUV");
    EXPECT_EQ(v.make_model, "x");
    ASSERT_TRUE(Db().RegisterVehicle("KDA123A", "x", " ", "", "", 0, 0, "", id2, error));
    ASSERT_TRUE(Db().LoadVehicle(id1, v));
    EXPECT_EQ(v.vehicle_class, "SUV");  // an empty class keeps the stored one
    EXPECT_EQ(v.owner_name, "Peter");
    // created_at keeps the value from the first registration.
    EXPECT_EQ(v.created_at, "2025-03-14 10:00:00");
}

TEST_F(StoreTest, RegisterVehicleRefusals) {
    struct TCase {
        std::string plate, make;
        int odometer;
        std::string message;
    };
    const TCase cases[] = {
        {" k/1 ", "Fielder", 0, "Please enter a valid vehicle number plate (e.g. KDA 123A)."},
        {"KDA123A", "  ", 0, "Please enter the vehicle Make and Model (e.g. Toyota Fielder)."},
        {"KDA123A", "Fielder", -1, "Current odometer reading cannot be negative."},
    };
    // None of the invalid plate, blank make or negative odometer may write anything, as the dump
    // comparison shows.
    const std::string before = Dump();
    for (const auto& c : cases) {
        int id = 9;
        std::string error;
        EXPECT_FALSE(Db().RegisterVehicle(c.plate, c.make, "", "", "", c.odometer, 0, "", id, error));
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(Dump(), before);
}

TEST_F(StoreTest, SaveMechanicCommissionAndCodes) {
    struct TCase {
        std::string code;
        double commission;
        std::string wantCode;
        double wantCommission;
    };
    // Commission is clamped to 100, a negative value falls back to 15, values round to cents, and
    // 0 is kept. A blank code takes the next STAFF number: after three rows the candidate
    // STAFF-004 is taken by the explicit code, so the blank gets STAFF-005. Given codes lose
    // spaces and edge dashes but keep inner ones.
    const TCase cases[] = {
        {"", 150, "STAFF-001", 100}, {"", -1, "STAFF-002", 15},
        {"staff-004", 12.3456, "STAFF-004", 12.35}, {"", 0, "STAFF-005", 0},
        {"ws 01", 10, "WS01", 10}, {"-mech-", 10, "MECH", 10},
    };
    int n = 0;
    for (const auto& c : cases) {
        int id = 0;
        std::string error;
        // Role defaults to Mechanic, the phone is normalised and the specialty is trimmed.
        ASSERT_TRUE(Db().SaveMechanic(0, c.code, "Tech " + std::to_string(++n), "", "0711 000 000",
                                      " brakes ", c.commission, id, error))
            << error;
        TMechanicRecord m;
        ASSERT_TRUE(Db().LoadMechanic(id, m));
        EXPECT_EQ(m.staff_code, c.wantCode);
        EXPECT_EQ(m.commission_pct, c.wantCommission);
        EXPECT_EQ(m.role, "Mechanic");
        EXPECT_EQ(m.phone, "+254711000000");
        EXPECT_EQ(m.specialty, "brakes");
        EXPECT_TRUE(m.active);
    }
}

TEST_F(StoreTest, SaveMechanicByCodeUpdatesTheRow) {
    int id = 0, again = 0;
    std::string error;
    ASSERT_TRUE(Db().SaveMechanic(0, "M1", "John Kamau", "", "", "", 10, id, error));
    Db().AddMechanicStats(id, 1, 2, 100.004, 10.125);
    // The code matches ignoring case, so the existing row is updated. Name, role and commission
    // change, while the counters from AddMechanicStats stay.
    ASSERT_TRUE(Db().SaveMechanic(0, "m1", "John K", "Wash Attendant", "", "", 20, again, error));
    EXPECT_EQ(again, id);
    TMechanicRecord m;
    // Name lookup trims and ignores case, and a blank name finds nothing.
    ASSERT_TRUE(Db().FindMechanicByName("  john k ", m));
    EXPECT_EQ(m.role, "Wash Attendant");
    EXPECT_EQ(m.commission_pct, 20);
    EXPECT_EQ(m.jobs_completed, 1);
    EXPECT_EQ(m.washes_completed, 2);
    EXPECT_EQ(m.total_revenue_kes, 100);
    EXPECT_EQ(m.total_commission_kes, 10.12);  // ties go to the even cent
    EXPECT_FALSE(Db().FindMechanicByName("   ", m));
}

TEST_F(StoreTest, SaveMechanicRefusalsWriteNothing) {
    const std::string before = Dump();
    int id = 0;
    std::string error;
    EXPECT_FALSE(Db().SaveMechanic(0, "X1", " ", "", "", "", 10, id, error));
    EXPECT_EQ(error, "Mechanic or wash attendant full name is required.");
    // A non-zero id must name an existing row. Otherwise the call is refused and nothing is
    // inserted.
    EXPECT_FALSE(Db().SaveMechanic(42, "X1", "Ghost", "", "", "", 10, id, error));
    EXPECT_EQ(error, "Selected mechanic or wash attendant was not found.");
    EXPECT_EQ(Dump(), before);
}

TEST_F(StoreTest, SavePartRulesAndRefusals) {
    struct TCase {
        std::string sku, name;
        double buying, selling, stock, reorder;
        std::string message;
    };
    // The cases mark the thresholds: a one-character SKU, a blank name, -0.002 as negative, and a
    // selling price of 0.009 that does not exceed KES 0.00.
    const TCase refused[] = {
        {"x", "Oil", 1, 2, 1, 1, "Please enter a valid Part SKU or Code (at least 2 characters)."},
        {"x1", " ", 1, 2, 1, 1, "Spare part or lubricant name cannot be empty."},
        {"x1", "Oil", -0.002, 2, 1, 1, "Buying price cannot be negative."},
        {"x1", "Oil", 1, 0.009, 1, 1, "Selling price must be greater than KES 0.00."},
        {"x1", "Oil", 1, 2, -0.002, 1, "Quantity on hand cannot be negative."},
        {"x1", "Oil", 1, 2, 1, -0.002, "Reorder alert level cannot be negative."},
    };
    const std::string before = Dump();
    for (const auto& c : refused) {
        int id = 0;
        std::string error;
        EXPECT_FALSE(Db().SavePart(c.sku, c.name, "", c.buying, c.selling, c.stock, c.reorder, id,
                                   error));
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(Dump(), before);

    int id = 0, same = 0, other = 0;
    std::string error;
    // A buying price of -0.0005 is accepted and stored as 0. The SKU is upper-cased with its dash
    // kept, and the category text engine oil classifies as Oil.
    ASSERT_TRUE(Db().SavePart("oil-5w30", " Engine Oil ", "engine oil", -0.0005, 0.01, 3, 5, id,
                              error));
    TPartRecord p;
    ASSERT_TRUE(Db().LoadPart(id, p));
    EXPECT_EQ(p.sku, "OIL-5W30");
    EXPECT_EQ(p.part_name, "Engine Oil");
    EXPECT_EQ(p.category, "Oil");
    EXPECT_EQ(p.buying_price_kes, 0);
    Sql("UPDATE parts SET used_qty = 4 WHERE id = " + std::to_string(id) + ";");
    // The same SKU updates the row. Stock is replaced by the new figure, used_qty is kept, and the
    // category is reclassified.
    ASSERT_TRUE(Db().SavePart("OIL-5W30", "Engine Oil", "Brake pads", 1, 2, 10, 5, same, error));
    EXPECT_EQ(same, id);
    ASSERT_TRUE(Db().LoadPart(id, p));
    EXPECT_EQ(p.stock_qty, 10);
    EXPECT_EQ(p.used_qty, 4);
    EXPECT_EQ(p.category, "Brakes");
    ASSERT_TRUE(Db().SavePart("x1", "Spark plug", "", 1, 2, 1, 1, other, error));
    ASSERT_TRUE(Db().LoadPart(other, p));
    EXPECT_EQ(p.sku, "X1");
    // Without the dash the SKU is OIL5W30, a different key from OIL-5W30, so a new row is made. An
    // empty category classifies as General.
    ASSERT_TRUE(Db().SavePart("OIL 5W30", "Engine Oil", "", 1, 2, 1, 1, other, error));
    EXPECT_NE(other, id);
    ASSERT_TRUE(Db().LoadPart(other, p));
    EXPECT_EQ(p.sku, "OIL5W30");
    EXPECT_EQ(p.category, "General");
}

TEST_F(StoreTest, RestockPart) {
    int id = 0;
    std::string error;
    ASSERT_TRUE(Db().SavePart("OF-01", "Oil Filter", "filter", 300, 450, 2.5, 1, id, error));
    double qty = 0;
    // The quantity is added, 2.5 + 5 = 7.5. A buying price of 0 keeps the stored cost, while 820
    // replaces it.
    ASSERT_TRUE(Db().RestockPart(id, 5, 0, qty, error));
    EXPECT_EQ(qty, 7.5);
    TPartRecord p;
    Db().LoadPart(id, p);
    EXPECT_EQ(p.buying_price_kes, 300);
    ASSERT_TRUE(Db().RestockPart(id, 1, 820, qty, error));
    Db().LoadPart(id, p);
    EXPECT_EQ(p.buying_price_kes, 820);
    EXPECT_EQ(p.stock_qty, 8.5);

    const std::string before = Dump();
    // 0.00005 counts as zero and an unknown id is refused, and neither writes anything.
    EXPECT_FALSE(Db().RestockPart(id, 0.00005, 0, qty, error));
    EXPECT_EQ(error, "Restock quantity must be greater than zero.");
    EXPECT_FALSE(Db().RestockPart(999, 1, 0, qty, error));
    EXPECT_EQ(error, "Selected spare part was not found.");
    EXPECT_EQ(Dump(), before);
}
}  // namespace
