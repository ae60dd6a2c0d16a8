// Job cards: the money of a card, stock, credits, every shield, atomicity.
#include "tests/store/store_fixture.h"

namespace {
// Seeds one part with 5 in stock at cost 300 and price 450, plus one mechanic at 15 % commission,
// and keeps both ids for the tests.
class JobCardTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::string error;
        ASSERT_TRUE(Db().SavePart("OF-01", "Oil Filter", "filter", 300, 450, 5, 1, partId_, error));
        ASSERT_TRUE(Db().SaveMechanic(0, "", "Jane Wanjiru", "", "", "", 15, mechId_, error));
    }
    // Labour 1000, 2 x part at 450 (cost 300), custom parts 100.
    bool Open(const std::string& status, const std::string& ref, TJobCardRecord& card,
              std::string& error, double qty = 2, const std::string& plate = "kda123a") {
        // The mechanic is named in a different letter case, so the lookup ignores case. The
        // odometer of 10000 plus the 5000 km default interval gives next_service_km 15000.
        return Db().OpenJobCard(plate, "Toyota Fielder", "", "Ann", "0700000001", 10000, 0, 0,
                                "JANE wanjiru", partId_, qty, 100, 1000, "Brake noise", status,
                                "mpesa", ref, card, error);
    }
    int partId_ = 0, mechId_ = 0;
};

TEST_F(JobCardTest, MoneyStockAndCreditsOfAReleasedCard) {
    TJobCardRecord card;
    std::string error;
    ASSERT_TRUE(Open("in bay", "", card, error)) << error;
    EXPECT_EQ(card.job_no, "JOB-2025-0001");
    EXPECT_EQ(card.status, "In Bay");
    EXPECT_EQ(card.payment_mode, "Pending");
    EXPECT_EQ(card.mechanic_id, mechId_);
    EXPECT_EQ(card.mechanic_name, "Jane Wanjiru");
    // Part cost is 2 x 300 = 600, and the parts total is 2 x 450 + 100 = 1000, so the total is
    // 1000 labour + 1000 = 2000. VAT is inside that total: 2000 x 16 / 116 = 275.86. Commission is
    // 15 % of labour only, which is 150. Gross profit is 2000 - 600 - 150 = 1250, with no VAT
    // deducted.
    EXPECT_EQ(card.part_cost_kes, 600);
    EXPECT_EQ(card.parts_total_kes, 1000);
    EXPECT_EQ(card.total_kes, 2000);
    EXPECT_EQ(card.vat_amount_kes, 275.86);
    EXPECT_EQ(card.mechanic_commission_kes, 150);
    EXPECT_EQ(card.gross_profit_kes, 1250);
    EXPECT_EQ(card.next_service_km, 15000);
    TPartRecord part;
    Db().LoadPart(partId_, part);
    EXPECT_EQ(part.stock_qty, 3);  // taken at opening
    EXPECT_EQ(part.used_qty, 2);
    TMechanicRecord mech;
    Db().LoadMechanic(mechId_, mech);
    EXPECT_EQ(mech.jobs_completed, 0);  // credited at release only

    // Dashes and spaces are stripped from the reference and it is upper-cased. The -1 values keep
    // the stored labour and custom parts. The trimmed note is appended to the diagnosis after a
    // bar.
    ASSERT_TRUE(Db().CompleteJobCard(card.id, "", "m-pesa", "qk7 x91-2", -1, -1, 0, 0,
                                     " Pads replaced ", card, error))
        << error;
    EXPECT_EQ(card.status, "Released");
    EXPECT_TRUE(card.is_completed);
    EXPECT_EQ(card.payment_mode, "M-Pesa");
    EXPECT_EQ(card.payment_ref, "QK7X912");
    EXPECT_EQ(card.completed_at, "2025-03-14 10:00:00");
    EXPECT_EQ(card.diagnostic_notes, "Brake noise | Pads replaced");
    EXPECT_EQ(card.total_kes, 2000);
    EXPECT_EQ(card.gross_profit_kes, 1250);
    // Release is the point where the mechanic and vehicle are credited with the job, the card
    // total and the commission.
    Db().LoadMechanic(mechId_, mech);
    EXPECT_EQ(mech.jobs_completed, 1);
    EXPECT_EQ(mech.total_revenue_kes, 2000);
    EXPECT_EQ(mech.total_commission_kes, 150);
    TVehicleRecord v;
    ASSERT_TRUE(Db().FindVehicleByPlate("KDA 123A", v));
    EXPECT_EQ(v.total_visits, 1);
    EXPECT_EQ(v.total_spent_kes, 2000);
    EXPECT_EQ(v.last_service_date, "2025-03-14");
    Db().LoadPart(partId_, part);
    EXPECT_EQ(part.stock_qty, 3);  // release takes nothing more

    TWorkshopKpis k;
    Db().LoadKpis(k);
    EXPECT_EQ(k.releasedJobCount, 1);
    // Only released cards count, so VAT and net profit equal this one card's figures.
    EXPECT_EQ(k.totalVatKES, 275.86);
    EXPECT_EQ(k.netWorkshopProfitKES, 1250);
}

TEST_F(JobCardTest, VatSwitchedOffKeepsTotalAndProfit) {
    TGarageSettings s;
    Db().LoadSettings(s);
    s.vat_rate = 0;
    std::string error;
    ASSERT_TRUE(Db().SaveSettings(s, error));
    TJobCardRecord card;
    ASSERT_TRUE(Open("", "", card, error));
    // With VAT at 0 the total and profit are unchanged, because VAT is carved out of an inclusive
    // total and never added on top.
    EXPECT_EQ(card.vat_rate, 0);
    EXPECT_EQ(card.vat_amount_kes, 0);
    EXPECT_EQ(card.total_kes, 2000);
    EXPECT_EQ(card.gross_profit_kes, 1250);
}

TEST_F(JobCardTest, OpenedReleasedCreditsAtOnceAndBlocksSecondRelease) {
    TJobCardRecord card;
    std::string error;
    // Opening straight into a paid status releases the card at once. Pending becomes Cash, no
    // mechanic becomes a placeholder with id 0, and the new vehicle gets walk-in defaults for make
    // and owner.
    ASSERT_TRUE(Db().OpenJobCard("KBZ123", "", "", "", "", 0, 0, 0, "", 0, 0, 0, 500, "", "paid",
                                 "Pending", "qk7 x91-2", card, error));
    EXPECT_EQ(card.status, "Released");
    EXPECT_EQ(card.payment_mode, "Cash");
    EXPECT_EQ(card.payment_ref, "QK7X912");
    EXPECT_EQ(card.mechanic_name, "Assigned Bay Tech");
    EXPECT_EQ(card.mechanic_id, 0);
    EXPECT_EQ(card.mechanic_commission_kes, 75);  // default 15 %, still deducted
    EXPECT_EQ(card.gross_profit_kes, 425);
    TVehicleRecord v;
    ASSERT_TRUE(Db().FindVehicleByPlate("KBZ 123", v));
    EXPECT_EQ(v.make_model, "General Vehicle");
    EXPECT_EQ(v.owner_name, "Walk-In Owner");
    EXPECT_EQ(v.total_spent_kes, 500);

    const std::string before = Dump();
    // A second release is refused with false and a message naming the card, and the dump check
    // shows nothing changed.
    EXPECT_FALSE(Db().CompleteJobCard(card.id, "", "cash", "", -1, -1, 0, 0, "", card, error));
    EXPECT_EQ(error, "DOUBLE-RELEASE SHIELD: Job card JOB-2025-0001 is already completed and "
                     "released.");
    EXPECT_EQ(Dump(), before);
}

TEST_F(JobCardTest, SameCardMayBeReleasedWithItsOwnReference) {
    TJobCardRecord card, other;
    std::string error;
    ASSERT_TRUE(Open("in bay", "ABC123", card, error));
    EXPECT_EQ(card.payment_ref, "ABC123");
    ASSERT_TRUE(Open("in bay", "", other, error, 1, "KCA 555B"));
    // On another card the code is a duplicate naming the holder...
    const std::string before = Dump();
    // The reference is normalised before the duplicate check, so abc 123 collides with ABC123,
    // which the first card already holds.
    EXPECT_FALSE(Db().CompleteJobCard(other.id, "", "mpesa", "abc 123", -1, -1, 0, 0, "", other,
                                      error));
    EXPECT_EQ(error, "DUPLICATE PAYMENT REF: Code ABC123 was already recorded on JOB-2025-0001.");
    EXPECT_EQ(Dump(), before);
    // ...on its own card it is not.
    ASSERT_TRUE(Db().CompleteJobCard(card.id, "", "mpesa", "abc123", -1, -1, 0, 0, "", card, error))
        << error;
    EXPECT_TRUE(card.is_completed);
}

TEST_F(JobCardTest, OpeningRefusalsWriteNothing) {
    struct TCase {
        std::string plate;
        int partId;
        double qty, custom, labour;
        std::string status, ref, message;
    };
    std::string error;
    TJobCardRecord held;
    TWashTicketRecord ticket;
    // The ticket is created before the snapshot. It holds WASHREF1 for the duplicate case.
    ASSERT_TRUE(Db().CreateWashTicket("KAA111A", "", "", 0, "", 300, "mpesa", "WASHREF1", "", "",
                                      ticket, error));
    // Every case must fail with its message and leave the dump untouched. -0.002 is far enough
    // below zero to count as negative, and part 999 does not exist. A whole stock of 5 prints
    // without decimals.
    const TCase cases[] = {
        {"k1", 0, 0, 0, 0, "", "", "Please enter a valid vehicle number plate (e.g. KDA 123A)."},
        {"KDA123A", 0, 0, 0, -0.002, "", "", "Labor fee cannot be negative."},
        {"KDA123A", 0, 0, -0.002, 0, "", "", "Parts amount cannot be negative."},
        {"KDA123A", 0, -0.002, 0, 0, "", "", "Spare part quantity cannot be negative."},
        {"KDA123A", 999, 1, 0, 0, "", "", "Selected spare part was not found in store inventory."},
        {"KDA123A", partId_, 6, 0, 0, "", "",
         "NEGATIVE-STOCK SHIELD: Only 5 in stock for Oil Filter (OF-01); requested 6."},
        {"KDA123A", 0, 0, 0, 10, "released", "wash ref 1",
         "DUPLICATE PAYMENT REF: Code WASHREF1 was already recorded on WSH-2025-0001."},
    };
    const std::string before = Dump();
    for (const auto& c : cases) {
        EXPECT_FALSE(Db().OpenJobCard(c.plate, "", "", "", "", 0, 0, 0, "", c.partId, c.qty,
                                      c.custom, c.labour, "", c.status, "", c.ref, held, error));
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(Dump(), before);
    // An open card may carry a used code; only a release is shielded.
    EXPECT_TRUE(Db().OpenJobCard("KDA123A", "", "", "", "", 0, 0, 0, "", 0, 0, 0, 10, "", "in bay",
                                 "", "WASHREF1", held, error));
}

TEST_F(JobCardTest, StockShieldToleranceAndDefaultQuantity) {
    std::string error;
    double qty = 0;
    TJobCardRecord card;
    ASSERT_TRUE(Open("", "", card, error, 0));  // quantity 0 takes one unit
    EXPECT_EQ(card.part_qty, 1);
    ASSERT_TRUE(Open("", "", card, error, 1.00005));  // 4 - 1.00005 within the tolerance
    // The opening of 1.00005 left exactly 3 in stock, so adding 0.5 gives 3.5. The shield then
    // refuses 4 and prints the fractional stock with two decimals.
    ASSERT_TRUE(Db().RestockPart(partId_, 0.5, 0, qty, error));
    EXPECT_EQ(qty, 3.5);
    EXPECT_FALSE(Open("", "", card, error, 4));
    EXPECT_EQ(error, "NEGATIVE-STOCK SHIELD: Only 3.50 in stock for Oil Filter (OF-01); requested 4.");
    // 3.50005 passes because the excess is within the tolerance, and stock lands on exactly 0
    // rather than a tiny negative.
    ASSERT_TRUE(Open("", "", card, error, 3.50005));
    TPartRecord part;
    Db().LoadPart(partId_, part);
    EXPECT_EQ(part.stock_qty, 0);
}

TEST_F(JobCardTest, ReleaseToReadyRecalculatesAndCreditsNothing) {
    TJobCardRecord card;
    std::string error;
    ASSERT_TRUE(Open("", "", card, error));
    // Moving to Ready with labour 2000 and custom parts 0 recalculates the card: parts are 2 x 450
    // = 900, the total is 2900 and commission is 15 % of 2000 = 300. The mileage and next service
    // reading go to the vehicle, but nothing is credited because the card is not completed.
    ASSERT_TRUE(Db().CompleteJobCard(card.id, "Ready", "", "", 2000, 0, 12000, 17000, "", card,
                                     error));
    EXPECT_EQ(card.status, "Ready");
    EXPECT_FALSE(card.is_completed);
    EXPECT_EQ(card.payment_mode, "Pending");
    EXPECT_EQ(card.total_kes, 2900);
    EXPECT_EQ(card.mechanic_commission_kes, 300);
    EXPECT_EQ(card.mileage_km, 12000);
    TVehicleRecord v;
    Db().FindVehicleByPlate("KDA123A", v);
    EXPECT_EQ(v.current_odometer_km, 12000);
    EXPECT_EQ(v.next_service_km, 17000);
    EXPECT_EQ(v.total_spent_kes, 0);
    ASSERT_TRUE(Open("", "", card, error));
    Db().FindVehicleByPlate("KDA123A", v);
    // Each opening counts as a visit, so two unreleased cards on the plate give total_visits 2.
    EXPECT_EQ(v.total_visits, 2);
    TMechanicRecord mech;
    Db().LoadMechanic(mechId_, mech);
    EXPECT_EQ(mech.jobs_completed, 0);
    // An unknown id is refused with false and a message, not an exception.
    EXPECT_FALSE(Db().CompleteJobCard(999, "", "", "", -1, -1, 0, 0, "", card, error));
    EXPECT_EQ(error, "Job card was not found.");
}

// A failure on the last statement of a release must leave the database
// exactly as it was: card, stock, vehicle, mechanic and id counters.
TEST_F(JobCardTest, FailureMidWriteRollsBackEverything) {
    TJobCardRecord card;
    std::string error;
    ASSERT_TRUE(Open("", "", card, error));
    // The trigger aborts any vehicle update, so the release fails partway. The error surfaces as
    // std::runtime_error, and the snapshot proves the writes before it were rolled back.
    Sql("CREATE TRIGGER fail_vehicle BEFORE UPDATE ON vehicles "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;");
    std::string before = Dump();
    EXPECT_THROW(Db().CompleteJobCard(card.id, "", "cash", "REF9", -1, -1, 0, 0, "x", card, error),
                 std::runtime_error);
    EXPECT_EQ(Dump(), before);

    Sql("DROP TRIGGER fail_vehicle;");
    // Opening in a paid status credits the mechanic inside the same write, so this trigger makes
    // the opening itself throw and roll back.
    Sql("CREATE TRIGGER fail_mech BEFORE UPDATE ON mechanics "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;");
    before = Dump();
    EXPECT_THROW(Open("paid", "REF10", card, error), std::runtime_error);
    EXPECT_EQ(Dump(), before);
    Sql("DROP TRIGGER fail_mech;");
    // The store is usable afterwards and the numbering did not move.
    ASSERT_TRUE(Open("paid", "REF10", card, error)) << error;
    // The failed opening consumed no number, so this card takes the sequence number right after
    // the first card's.
    EXPECT_EQ(card.job_no, "JOB-2025-0002");
}
}  // namespace
