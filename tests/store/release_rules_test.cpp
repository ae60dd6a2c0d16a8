// Release rules: what a later change of a card reads from the card itself
// (VAT rate, commission percent, schedule) and what it rewrites.
#include "tests/store/store_fixture.h"

namespace {
class ReleaseRulesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::string error;
        ASSERT_TRUE(Db().SaveMechanic(0, "", "Otieno Ouma", "", "", "", 10, mechId_, error));
    }
    void SetVat(double rate) {
        TGarageSettings s;
        Db().LoadSettings(s);
        s.vat_rate = rate;
        std::string error;
        ASSERT_TRUE(Db().SaveSettings(s, error)) << error;
    }
    // Labour 1000, custom parts 160, mileage 40,000 and next service 44,000.
    TJobCardRecord OpenCard(const std::string& status, const std::string& ref) {
        TJobCardRecord card;
        std::string error;
        EXPECT_TRUE(Db().OpenJobCard("KCC 321C", "Subaru Forester", "SUV", "Wambui",
                                     "0733 000 002", 40000, 44000, mechId_, "", 0, 0, 160, 1000,
                                     "", status, "", ref, card, error))
            << error;
        return card;
    }
    int mechId_ = 0;
};

// A card keeps the VAT rate and commission percent it was opened with, even
// when the settings or the mechanic's percent change before release.
TEST_F(ReleaseRulesTest, ReleaseUsesTheCardsOwnRateAndPercent) {
    const TJobCardRecord opened = OpenCard("in bay", "");
    EXPECT_EQ(opened.vat_rate, 16);
    EXPECT_EQ(opened.commission_pct, 10);
    SetVat(0);
    int same = 0;
    std::string error;
    ASSERT_TRUE(Db().SaveMechanic(mechId_, "", "Otieno Ouma", "", "", "", 50, same, error));
    TJobCardRecord card;
    ASSERT_TRUE(Db().CompleteJobCard(opened.id, "", "cash", "", 1160, -1, 0, 0, "", card, error))
        << error;
    EXPECT_EQ(card.total_kes, 1320);
    EXPECT_EQ(card.vat_amount_kes, 182.07);  // 1320 - 1320 / 1.16 (1137.93)
    EXPECT_EQ(card.mechanic_commission_kes, 116);
    EXPECT_EQ(card.gross_profit_kes, 1204);
    TMechanicRecord m;
    ASSERT_TRUE(Db().LoadMechanic(mechId_, m));
    EXPECT_EQ(m.total_commission_kes, 116);
    EXPECT_EQ(m.total_revenue_kes, 1320);
}

// Mileage and schedule: a release without readings keeps the card's; a lower
// reading is stored on the card but never lowers the vehicle's odometer;
// the schedule is never recomputed from the service interval at release.
TEST_F(ReleaseRulesTest, ReleaseReadingsAndSchedule) {
    struct TCase {
        int mileage, nextService;
        int wantCardMileage, wantCardNext, wantOdometer, wantVehicleNext;
    };
    const TCase cases[] = {
        {0, 0, 40000, 44000, 40000, 44000},
        {39000, 0, 39000, 44000, 40000, 44000},
        {41000, 0, 41000, 44000, 41000, 44000},
        {42000, 47000, 42000, 47000, 42000, 47000},
    };
    for (const auto& c : cases) {
        const TJobCardRecord opened = OpenCard("", "");
        TJobCardRecord card;
        std::string error;
        ASSERT_TRUE(Db().CompleteJobCard(opened.id, "", "", "", -1, -1, c.mileage, c.nextService,
                                         "", card, error))
            << error;
        EXPECT_EQ(card.mileage_km, c.wantCardMileage) << c.mileage;
        EXPECT_EQ(card.next_service_km, c.wantCardNext) << c.mileage;
        TVehicleRecord v;
        ASSERT_TRUE(Db().FindVehicleByPlate("KCC321C", v));
        EXPECT_EQ(v.current_odometer_km, c.wantOdometer) << c.mileage;
        EXPECT_EQ(v.next_service_km, c.wantVehicleNext) << c.mileage;
    }
}

// An empty reference on a later change clears the one typed at opening.
TEST_F(ReleaseRulesTest, EmptyReferenceClearsTheStoredOne) {
    const TJobCardRecord opened = OpenCard("diagnosing", "RX 55");
    EXPECT_EQ(opened.payment_ref, "RX55");
    TJobCardRecord card;
    std::string error;
    ASSERT_TRUE(Db().CompleteJobCard(opened.id, "ready", "card", "", -1, -1, 0, 0, "", card, error));
    EXPECT_EQ(card.payment_ref, "");
    EXPECT_EQ(card.payment_mode, "Pending");
    std::string holder;
    EXPECT_FALSE(Db().FindPaymentRef("RX55", holder));
}

// Opening a card already released credits the mechanic at once.
TEST_F(ReleaseRulesTest, OpenedReleasedCreditsTheMechanic) {
    const TJobCardRecord card = OpenCard("completed", "MP001");
    EXPECT_TRUE(card.is_completed);
    EXPECT_EQ(card.completed_at, card.created_at);
    TMechanicRecord m;
    ASSERT_TRUE(Db().LoadMechanic(mechId_, m));
    EXPECT_EQ(m.jobs_completed, 1);
    EXPECT_EQ(m.total_revenue_kes, 1160);
    EXPECT_EQ(m.total_commission_kes, 100);
    TVehicleRecord v;
    ASSERT_TRUE(Db().FindVehicleByPlate("KCC 321C", v));
    EXPECT_EQ(v.total_spent_kes, 1160);
    EXPECT_EQ(v.last_service_date, "2025-03-14");
    EXPECT_EQ(v.vehicle_class, "SUV");
    EXPECT_EQ(v.owner_phone, "+254733000002");
}

// Dashboard totals over released and open cards and wash tickets.
TEST_F(ReleaseRulesTest, KpiTotals) {
    OpenCard("released", "");  // total 1160, VAT 160, commission 100
    OpenCard("in bay", "");    // open, counted apart
    TWashTicketRecord t;
    std::string error;
    ASSERT_TRUE(Db().CreateWashTicket("KCC321C", "", "", mechId_, "", 500, "", "", "", "", t,
                                      error));  // VAT 68.97, commission 50
    TWorkshopKpis k;
    Db().LoadKpis(k);
    EXPECT_EQ(k.releasedJobCount, 1);
    EXPECT_EQ(k.releasedJobRevenueKES, 1160);
    EXPECT_EQ(k.openJobsCount, 1);
    EXPECT_EQ(k.openJobsValueKES, 1160);
    EXPECT_EQ(k.washTicketCount, 1);
    EXPECT_EQ(k.washRevenueKES, 500);
    EXPECT_EQ(k.workshopRevenueKES, 1660);
    EXPECT_EQ(k.totalCommissionsKES, 150);
    EXPECT_EQ(k.totalVatKES, 228.97);
    EXPECT_EQ(k.netWorkshopProfitKES, 1510);  // VAT is not deducted
    EXPECT_EQ(k.vehiclesCount, 1);
    EXPECT_EQ(k.mechanicsCount, 1);
}

// A reading near the top of the integer range schedules the next service at
// the highest reading rather than wrapping round to a negative one.
TEST_F(ReleaseRulesTest, ScheduleFromAHugeReadingSaturates) {
    const int huge = 2147483000;
    TJobCardRecord card;
    std::string error;
    ASSERT_TRUE(Db().OpenJobCard("KDD 404D", "", "", "", "", huge, 0, 0, "", 0, 0, 0, 10, "", "",
                                 "", "", card, error));
    EXPECT_EQ(card.next_service_km, 2147483647);
    int id = 0;
    ASSERT_TRUE(Db().RegisterVehicle("KDE 505E", "Isuzu", "", "", "", huge, 0, "", id, error));
    TVehicleRecord v;
    ASSERT_TRUE(Db().LoadVehicle(id, v));
    EXPECT_EQ(v.next_service_km, 2147483647);
}

// When an input breaks several rules, the first check in order decides.
TEST_F(ReleaseRulesTest, FirstFailingCheckDecides) {
    std::string error;
    TJobCardRecord held = OpenCard("paid", "TAKEN1");
    const std::string before = Dump();
    TJobCardRecord card;
    EXPECT_FALSE(Db().OpenJobCard("k", "", "", "", "", 0, 0, 0, "", 999, -1, -1, -1, "", "paid",
                                  "", "TAKEN1", card, error));
    EXPECT_EQ(error, "Please enter a valid vehicle number plate (e.g. KDA 123A).");
    EXPECT_FALSE(Db().OpenJobCard("KDA123A", "", "", "", "", 0, 0, 0, "", 999, -1, -1, -1, "",
                                  "paid", "", "TAKEN1", card, error));
    EXPECT_EQ(error, "Labor fee cannot be negative.");
    // The payment shield comes before the part lookup and the stock shield.
    EXPECT_FALSE(Db().OpenJobCard("KDA123A", "", "", "", "", 0, 0, 0, "", 999, 1, 0, 0, "", "paid",
                                  "", "taken 1", card, error));
    EXPECT_EQ(error, "DUPLICATE PAYMENT REF: Code TAKEN1 was already recorded on " + held.job_no +
                         ".");
    // A released card is refused by the double-release shield before any
    // payment check.
    EXPECT_FALSE(Db().CompleteJobCard(held.id, "", "", "TAKEN1", -1, -1, 0, 0, "", card, error));
    EXPECT_EQ(error, "DOUBLE-RELEASE SHIELD: Job card " + held.job_no +
                         " is already completed and released.");
    TWashTicketRecord t;
    EXPECT_FALSE(Db().CreateWashTicket("k", "", "", 0, "", 0, "", "TAKEN1", "", "", t, error));
    EXPECT_EQ(error, "Please enter a valid vehicle number plate for the wash ticket.");
    EXPECT_FALSE(Db().CreateWashTicket("KDA123A", "", "", 0, "", 0, "", "TAKEN1", "", "", t, error));
    EXPECT_EQ(error, "Wash ticket price must be greater than KES 0.00.");
    EXPECT_EQ(Dump(), before);
}
}  // namespace
