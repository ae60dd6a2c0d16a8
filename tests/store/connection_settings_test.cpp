// Connection, seed, settings, presets, KPIs, numbering and reference lookup.
#include <filesystem>

#include "tests/store/store_fixture.h"

namespace {
TEST_F(StoreTest, FirstStartCreatesFolderAndSeedsOnce) {
    EXPECT_TRUE(std::filesystem::exists(DbPath()));
    // Customer records: the new file is readable by its owner only.
    EXPECT_EQ(std::filesystem::status(DbPath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TGarageSettings s;
    Db().LoadSettings(s);
    EXPECT_EQ(s.workshop_name, "Morvek Auto Garage & Express Wash");
    EXPECT_EQ(s.preset_type, "auto_garage");
    EXPECT_EQ(s.tagline,
              "Diagnostics, Mechanical Repairs, Genuine Spares, Service Reminders & Express Wash");
    EXPECT_EQ(s.address_line, "Mombasa Road Service Bay, P.O. Box 420, Nairobi, Kenya");
    EXPECT_EQ(s.phone_email.rfind("+254 700 000 000 | ", 0), 0u);
    EXPECT_EQ(s.kra_pin, "PIN: P000000000A | VAT & Workshop Service Register");
    EXPECT_EQ(s.paybill_till, "M-Pesa Paybill: 000000 | Buy Goods Till: 000000");
    EXPECT_EQ(s.receipt_footer,
              "Safe Driving! Verify wheel nuts after 100 km and follow your Next Service "
              "Odometer reminder.");
    EXPECT_EQ(s.default_commission_pct, 15.0);
    EXPECT_EQ(s.vat_rate, 16.0);
    EXPECT_EQ(s.default_service_interval_km, 5000);
    EXPECT_EQ(s.sign3_title, "Workshop Manager");

    s.workshop_name = "Kamau Motors";
    std::string error;
    ASSERT_TRUE(Db().SaveSettings(s, error));
    const std::string before = Dump();
    Reopen();
    EXPECT_EQ(Dump(), before);
    auto q = Db().OpenQuery("SELECT COUNT(*) AS cnt FROM settings;");
    EXPECT_EQ(q->Int("cnt"), 1);
}

TEST_F(StoreTest, DestructorCheckpointsAndRemovesTheLog) {
    TGarageSettings s;
    Db().LoadSettings(s);
    std::string error;
    ASSERT_TRUE(Db().SaveSettings(s, error));
    // Resetting db_ runs the store's destructor. Afterwards the SQLite write-ahead log beside the
    // database must be gone or empty, which means its pages were checkpointed into the main file.
    db_.reset();
    const std::string wal = DbPath() + "-wal";
    EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
}

TEST_F(StoreTest, SaveSettingsBringsValuesIntoRange) {
    struct TCase {
        double commission, vat;
        int interval;
        std::string brand;
        double wantCommission, wantVat;
        int wantInterval;
        std::string wantBrand;
    };
    // Each row gives the input and then what is stored. Commission is clamped to 0..100 and
    // rounded to cents, so -5 gives 0, 150 gives 100 and 12.3456 gives 12.35. VAT ends as 0 or 16:
    // 0.01 gives 0 and 7 gives 16. An interval of 499 falls back to 5000, while 500 is kept. A
    // blank brand colour becomes the auto_garage preset colour, and other colours are trimmed.
    const TCase cases[] = {
        {-5, 16, 5000, "#111111", 0, 16, 5000, "#111111"},
        {150, 0.01, 499, "   ", 100, 0, 5000, "#ea580c"},
        {12.3456, 7, 500, " #abc ", 12.35, 16, 500, "#abc"},
    };
    for (const auto& c : cases) {
        TGarageSettings s;
        Db().LoadSettings(s);
        s.default_commission_pct = c.commission;
        s.vat_rate = c.vat;
        s.default_service_interval_km = c.interval;
        s.brand_color = c.brand;
        // The logo data URI is stored exactly as given, spaces included, while the tagline is
        // trimmed and its non-ASCII bytes come back unchanged.
        s.logo_data_uri = "  data:image/png;base64,AA  ";
        s.tagline = "  Fast \xE2\x9C\x93  ";
        std::string error;
        ASSERT_TRUE(Db().SaveSettings(s, error)) << error;
        TGarageSettings back;
        Db().LoadSettings(back);
        EXPECT_EQ(back.default_commission_pct, c.wantCommission);
        EXPECT_EQ(back.vat_rate, c.wantVat);
        EXPECT_EQ(back.default_service_interval_km, c.wantInterval);
        EXPECT_EQ(back.brand_color, c.wantBrand);
        EXPECT_EQ(back.logo_data_uri, "  data:image/png;base64,AA  ");
        EXPECT_EQ(back.tagline, "Fast \xE2\x9C\x93");
    }
}

TEST_F(StoreTest, SaveSettingsRefusesEmptyNameAndWritesNothing) {
    TGarageSettings s;
    Db().LoadSettings(s);
    s.workshop_name = " \t ";
    s.tagline = "changed";
    const std::string before = Dump();
    std::string error;
    // A name of only whitespace counts as empty. The dump check shows that the changed tagline was
    // not saved either.
    EXPECT_FALSE(Db().SaveSettings(s, error));
    EXPECT_EQ(error, "Workshop name cannot be empty.");
    EXPECT_EQ(Dump(), before);
}

// ApplyPreset is static and needs no database. It trims and lower-cases the key, then overwrites
// the preset-owned fields such as commission, interval, colour and signature titles. Identity
// fields like the name and tax PIN are left alone.
TEST(Presets, ApplyPresetSelectsByTrimmedLowerKey) {
    TGarageSettings s;
    s.workshop_name = "Keep";
    s.kra_pin = "Keep PIN";
    TGarageDB::ApplyPreset("  Tyre_Spares ", s);
    EXPECT_EQ(s.preset_type, "tyre_spares");
    EXPECT_EQ(s.default_commission_pct, 10.0);
    EXPECT_EQ(s.default_service_interval_km, 10000);
    EXPECT_EQ(s.brand_color, "#c2410c");
    EXPECT_EQ(s.sign2_title, "Spares Counter Officer");
    EXPECT_EQ(s.workshop_name, "Keep");
    EXPECT_EQ(s.kra_pin, "Keep PIN");
    TGarageDB::ApplyPreset("EXPRESS_CARWASH", s);
    EXPECT_EQ(s.preset_type, "express_carwash");
    EXPECT_EQ(s.default_commission_pct, 20.0);
    EXPECT_EQ(s.sign1_title, "Wash Bay Lead");
    TGarageDB::ApplyPreset("", s);
    EXPECT_EQ(s.preset_type, "auto_garage");
    TGarageDB::ApplyPreset("tyre_spares", s);
    // An unknown key such as garage falls back to auto_garage, as an empty key does. Applying
    // tyre_spares first shows that the fallback resets sign1_title and brand_color instead of
    // keeping the previous preset's values.
    TGarageDB::ApplyPreset("garage", s);
    EXPECT_EQ(s.preset_type, "auto_garage");
    EXPECT_EQ(s.sign1_title, "Lead Mechanic");
    EXPECT_EQ(s.brand_color, "#ea580c");
}

TEST_F(StoreTest, NextDocumentNumberCountsRowsAndSkipsTakenNumbers) {
    EXPECT_EQ(Db().NextDocumentNumber("JOB", "job_cards", "job_no"), "JOB-2025-0001");
    Sql("INSERT INTO job_cards (job_no, plate_no, make_model, owner_name, owner_phone, "
        "created_at) VALUES ('JOB-2025-0001','A','','','',''),('JOB-2025-0002','A','','','',''),"
        "('JOB-2025-0003','A','','','',''),('JOB-2025-0005','A','','','','');");
    // Four rows exist, so the first candidate is 0005. That number is taken, so the search moves
    // on to 0006 rather than filling the gap at 0004.
    EXPECT_EQ(Db().NextDocumentNumber("JOB", "job_cards", "job_no"), "JOB-2025-0006");
    // A hostile candidate is only ever a bound value.
    EXPECT_EQ(Db().NextDocumentNumber("W'S; DROP TABLE parts;--", "wash_tickets", "ticket_no"),
              "W'S; DROP TABLE parts;---2025-0001");
    // A table name that is not a plain identifier cannot be bound as a parameter, so it is
    // rejected with std::invalid_argument instead of being run.
    EXPECT_THROW(Db().NextDocumentNumber("X", "parts; --", "sku"), std::invalid_argument);
}

TEST_F(StoreTest, NextDocumentNumberGoesPastFourDigits) {
    // None of the 9999 inserted ticket numbers matches the WSH pattern, so only the row count
    // matters. The candidate is 10000, which shows the four-digit zero padding is a minimum width,
    // not a cap.
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
        "INSERT INTO wash_tickets (ticket_no, plate_no, vehicle_class, package_name, "
        "attendant_name, price_kes, payment_mode, created_at) SELECT 'OLD-' || i, 'A', 'Saloon', "
        "'x', 'x', 1, 'Cash', '' FROM n;");
    EXPECT_EQ(Db().NextDocumentNumber("WSH", "wash_tickets", "ticket_no"), "WSH-2025-10000");
}

TEST_F(StoreTest, FindPaymentRefRules) {
    std::string doc = "stale";
    // An empty reference never matches. It also clears the output, so a caller never reads a stale
    // document number after a false result.
    EXPECT_FALSE(Db().FindPaymentRef("", doc));
    EXPECT_EQ(doc, "");
    Sql("INSERT INTO wash_tickets (ticket_no, plate_no, vehicle_class, package_name, "
        "attendant_name, price_kes, payment_mode, payment_ref, created_at) VALUES "
        "('WSH-1','A','Saloon','x','x',1,'Cash','qk7x91',''),"
        "('WSH-2','A','Saloon','x','x',1,'Cash','BOTH1','');");
    Sql("INSERT INTO job_cards (id, job_no, plate_no, make_model, owner_name, owner_phone, "
        "payment_ref, created_at) VALUES (7, 'JOB-7','A','','','','both1','');");
    EXPECT_TRUE(Db().FindPaymentRef("QK7X91", doc));
    EXPECT_EQ(doc, "WSH-1");
    // The same code sits on a wash ticket and on a job card in a different letter case. Matching
    // ignores case, and the job card number is the one returned.
    EXPECT_TRUE(Db().FindPaymentRef("BOTH1", doc));
    EXPECT_EQ(doc, "JOB-7");
    EXPECT_FALSE(Db().FindPaymentRef("NOPE", doc));
    // The exclusion only skips the named job card.
    EXPECT_TRUE(Db().FindPaymentRefExcept("BOTH1", 7, doc));
    EXPECT_EQ(doc, "WSH-2");
}

TEST_F(StoreTest, KpisOfEmptyDatabaseAreZero) {
    TWorkshopKpis k;
    k.partsCount = 9;
    k.totalVatKES = 4;
    // LoadKpis must overwrite every counter rather than add to it, so the fields preset to 9 and 4
    // must read back as zero.
    Db().LoadKpis(k);
    const double all[] = {k.workshopRevenueKES, k.releasedJobRevenueKES,
                          double(k.releasedJobCount), k.washRevenueKES,
                          double(k.washTicketCount),  double(k.openJobsCount),
                          k.openJobsValueKES,         double(k.partsCount),
                          double(k.lowStockPartsCount), k.partsCostValueKES,
                          k.partsRetailValueKES,      double(k.vehiclesCount),
                          double(k.serviceDueCount),  double(k.mechanicsCount),
                          k.totalCommissionsKES,      k.totalPartsCogsKES,
                          k.totalVatKES,              k.netWorkshopProfitKES};
    for (double v : all) EXPECT_EQ(v, 0);
}

TEST_F(StoreTest, KpisLowStockAndServiceDueBoundaries) {
    // A part is low on stock when its stock is at or below the reorder level: A1 (5 against 5)
    // counts and B1 (6 against 5) does not. Cost value is 10 x 5 + 2.5 x 6 = 65, and retail value
    // is 15 x 5 + 4 x 6 = 99.
    Sql("INSERT INTO parts (sku, part_name, category, buying_price_kes, selling_price_kes, "
        "stock_qty, reorder_level, created_at) VALUES ('A1','a','General',10,15,5,5,''),"
        "('B1','b','General',2.5,4,6,5,'');");
    // A vehicle is due within 500 km of next_service_km: 9500 against 10000 counts, but 9499 does
    // not. A next_service_km of 0 is not due, even at 99999.
    Sql("INSERT INTO vehicles (plate_no, make_model, owner_name, owner_phone, "
        "current_odometer_km, next_service_km, created_at) VALUES "
        "('KAA 001A','x','x','',9500,10000,''),('KAA 002A','x','x','',9499,10000,''),"
        "('KAA 003A','x','x','',99999,0,'');");
    TWorkshopKpis k;
    Db().LoadKpis(k);
    EXPECT_EQ(k.partsCount, 2);
    EXPECT_EQ(k.lowStockPartsCount, 1);
    EXPECT_EQ(k.partsCostValueKES, 65);
    EXPECT_EQ(k.partsRetailValueKES, 99);
    EXPECT_EQ(k.vehiclesCount, 3);
    EXPECT_EQ(k.serviceDueCount, 1);
}

TEST_F(StoreTest, OpenQueryReadsByNameAndRaisesOnBadSql) {
    auto q = Db().OpenQuery("SELECT 'a\xC3\xA9' AS t, 2.5 AS f, NULL AS n;");
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->Text("t"), "a\xC3\xA9");
    EXPECT_EQ(q->Float("f"), 2.5);
    EXPECT_TRUE(q->IsNull("n"));
    q->Next();
    EXPECT_TRUE(q->Eof());
    // A statement that fails to prepare throws std::runtime_error rather than giving an empty
    // result.
    EXPECT_THROW(Db().OpenQuery("SELECT nothing FROM nowhere;"), std::runtime_error);
}
}  // namespace
