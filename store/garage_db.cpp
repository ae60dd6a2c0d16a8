// The connection: open, tune, create the schema, seed, and close cleanly.
#include "store/garage_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "store/statement.h"

namespace {

// Process-wide counter, so each TGarageDB gets its own instance id and stamps from two connections
// with equal change counts still differ.
unsigned long long NextInstanceId() {
    static std::atomic<unsigned long long> next{1};
    return next.fetch_add(1);
}

// Run as one batch on each new connection: write-ahead logging, a 5000 ms wait on a locked
// database, an in-memory temp store, and enforced foreign keys, among others.
const char* const kConnectionSettings =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY; "
    "PRAGMA cache_size=-8000; PRAGMA mmap_size=33554432; PRAGMA busy_timeout=5000; "
    "PRAGMA foreign_keys=ON;";

// Every statement uses IF NOT EXISTS, so CreateSchema can run on each open without touching
// existing tables; the id = 1 check holds settings to a single row.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS settings ("
    "id INTEGER PRIMARY KEY CHECK (id = 1), workshop_name TEXT NOT NULL, "
    "preset_type TEXT NOT NULL, tagline TEXT NOT NULL, address_line TEXT NOT NULL, "
    "phone_email TEXT NOT NULL, kra_pin TEXT NOT NULL, paybill_till TEXT NOT NULL, "
    "default_commission_pct REAL NOT NULL DEFAULT 15.0, vat_rate REAL NOT NULL DEFAULT 16.0, "
    "default_service_interval_km INTEGER NOT NULL DEFAULT 5000, receipt_footer TEXT NOT NULL, "
    "brand_color TEXT NOT NULL DEFAULT '#ea580c', logo_data_uri TEXT NOT NULL DEFAULT '', "
    "sign1_title TEXT NOT NULL, sign2_title TEXT NOT NULL, sign3_title TEXT NOT NULL);",

    "CREATE TABLE IF NOT EXISTS vehicles ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, plate_no TEXT NOT NULL UNIQUE, "
    "make_model TEXT NOT NULL, vehicle_class TEXT NOT NULL DEFAULT 'Saloon', "
    "owner_name TEXT NOT NULL, owner_phone TEXT NOT NULL, "
    "current_odometer_km INTEGER NOT NULL DEFAULT 0, next_service_km INTEGER NOT NULL DEFAULT 0, "
    "last_service_date TEXT NOT NULL DEFAULT '', total_visits INTEGER NOT NULL DEFAULT 0, "
    "total_spent_kes REAL NOT NULL DEFAULT 0, notes TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL);",

    "CREATE TABLE IF NOT EXISTS mechanics ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, staff_code TEXT NOT NULL UNIQUE, "
    "full_name TEXT NOT NULL, role TEXT NOT NULL, phone TEXT NOT NULL DEFAULT '', "
    "specialty TEXT NOT NULL DEFAULT '', commission_pct REAL NOT NULL DEFAULT 15.0, "
    "jobs_completed INTEGER NOT NULL DEFAULT 0, washes_completed INTEGER NOT NULL DEFAULT 0, "
    "total_revenue_kes REAL NOT NULL DEFAULT 0, total_commission_kes REAL NOT NULL DEFAULT 0, "
    "active INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL);",

    "CREATE TABLE IF NOT EXISTS parts ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, sku TEXT NOT NULL UNIQUE, part_name TEXT NOT NULL, "
    "category TEXT NOT NULL, buying_price_kes REAL NOT NULL DEFAULT 0, "
    "selling_price_kes REAL NOT NULL DEFAULT 0, stock_qty REAL NOT NULL DEFAULT 0, "
    "reorder_level REAL NOT NULL DEFAULT 5, used_qty REAL NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL);",

    "CREATE TABLE IF NOT EXISTS job_cards ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, job_no TEXT NOT NULL UNIQUE, "
    "vehicle_id INTEGER NOT NULL DEFAULT 0, plate_no TEXT NOT NULL, make_model TEXT NOT NULL, "
    "vehicle_class TEXT NOT NULL DEFAULT 'Saloon', owner_name TEXT NOT NULL, "
    "owner_phone TEXT NOT NULL, mileage_km INTEGER NOT NULL DEFAULT 0, "
    "next_service_km INTEGER NOT NULL DEFAULT 0, mechanic_id INTEGER NOT NULL DEFAULT 0, "
    "mechanic_name TEXT NOT NULL DEFAULT '', commission_pct REAL NOT NULL DEFAULT 0, "
    "mechanic_commission_kes REAL NOT NULL DEFAULT 0, part_id INTEGER NOT NULL DEFAULT 0, "
    "part_sku TEXT NOT NULL DEFAULT '', part_name TEXT NOT NULL DEFAULT '', "
    "part_qty REAL NOT NULL DEFAULT 0, part_unit_price_kes REAL NOT NULL DEFAULT 0, "
    "part_cost_kes REAL NOT NULL DEFAULT 0, custom_parts_kes REAL NOT NULL DEFAULT 0, "
    "parts_total_kes REAL NOT NULL DEFAULT 0, labor_fee_kes REAL NOT NULL DEFAULT 0, "
    "vat_rate REAL NOT NULL DEFAULT 16.0, vat_amount_kes REAL NOT NULL DEFAULT 0, "
    "total_kes REAL NOT NULL DEFAULT 0, gross_profit_kes REAL NOT NULL DEFAULT 0, "
    "diagnostic_notes TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'Diagnosing', "
    "payment_mode TEXT NOT NULL DEFAULT 'Pending', payment_ref TEXT NOT NULL DEFAULT '', "
    "is_completed INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
    "completed_at TEXT NOT NULL DEFAULT '');",

    "CREATE TABLE IF NOT EXISTS wash_tickets ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, ticket_no TEXT NOT NULL UNIQUE, "
    "vehicle_id INTEGER NOT NULL DEFAULT 0, plate_no TEXT NOT NULL, vehicle_class TEXT NOT NULL, "
    "package_name TEXT NOT NULL, attendant_id INTEGER NOT NULL DEFAULT 0, "
    "attendant_name TEXT NOT NULL, commission_pct REAL NOT NULL DEFAULT 0, "
    "commission_kes REAL NOT NULL DEFAULT 0, price_kes REAL NOT NULL, "
    "vat_rate REAL NOT NULL DEFAULT 16.0, vat_amount_kes REAL NOT NULL DEFAULT 0, "
    "payment_mode TEXT NOT NULL, payment_ref TEXT NOT NULL DEFAULT '', "
    "owner_phone TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL);",
};
}  // namespace

TGarageDB::TGarageDB(const std::string& databasePath)
    : DatabasePath(databasePath),
      cache_(std::make_unique<TStatementCache>()),
      instanceId_(NextInstanceId()) {
    // Directory errors are not reported here; a folder that cannot be made shows up as the open
    // failure below.
    std::error_code ignored;
    const std::filesystem::path folder =
        std::filesystem::absolute(databasePath, ignored).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    // A new database is created owner-only: it holds customers' names and
    // phone numbers. SQLite gives its -wal and -shm files the same mode.
    int fd = ::open(databasePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes this do nothing for an existing file, so an existing database keeps its mode;
    // the descriptor is only needed to create the file.
    if (fd >= 0) ::close(fd);

    // Any failure from here on reaches the catch, which finalises cached statements and closes the
    // handle before rethrowing, so a throwing constructor leaves no connection behind.
    try {
        if (sqlite3_open_v2(databasePath.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ThrowSqlite(db_, "open");
        sqlite3_exec(db_, kConnectionSettings, nullptr, nullptr, nullptr);
        CreateSchema();
        SeedSettings();
    } catch (...) {
        FinaliseStatements();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

TGarageDB::~TGarageDB() {
    if (!db_) return;
    // A transaction still open at shutdown is committed rather than dropped with the connection.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
    // Cached statements first: an unfinalised statement keeps the connection
    // (and its write-ahead log) open.
    FinaliseStatements();
    // TRUNCATE folds the write-ahead log back into the main file and empties it before the
    // connection closes.
    sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA optimize;", nullptr, nullptr,
                 nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void TGarageDB::CreateSchema() {
    // All tables are written inside one write transaction, and the commit is reached only when
    // every Exec succeeded.
    TWriteTransaction tx(*this);
    for (const char* sql : kSchema) Exec(sql);
    tx.Commit();
}

void TGarageDB::SeedSettings() {
    {
        // The inner scope ends the count statement before any write. A settings row already
        // present means the database was seeded earlier, so its values are left alone.
        TStatement count(*this, "SELECT COUNT(*) AS cnt FROM settings;");
        if (count.Step() && count.Int("cnt") > 0) return;
    }
    TGarageSettings seed;
    seed.workshop_name = "Morvek Auto Garage & Express Wash";
    seed.address_line = "Mombasa Road Service Bay, P.O. Box 420, Nairobi, Kenya";
    seed.phone_email = "+254 700 000 000 | service@garage.example";
    seed.kra_pin = "PIN: P000000000A | VAT & Workshop Service Register";
    seed.paybill_till = "M-Pesa Paybill: 000000 | Buy Goods Till: 000000";
    seed.receipt_footer =
        "Safe Driving! Verify wheel nuts after 100 km and follow your Next Service Odometer "
        "reminder.";
    // The preset is applied to seed before anything is written, so SaveSettings below stores the
    // preset's values together with the fixed texts above.
    ApplyPreset("auto_garage", seed);

    // Row and full seed land together: a crash in between never leaves a
    // half-seeded settings row.
    TWriteTransaction tx(*this);
    // A row with id 1 and placeholder values for the required columns; SaveSettings then writes
    // the full seed inside the same transaction.
    Exec("INSERT INTO settings (id, workshop_name, preset_type, tagline, address_line, "
         "phone_email, kra_pin, paybill_till, default_commission_pct, vat_rate, "
         "default_service_interval_km, receipt_footer, brand_color, logo_data_uri, sign1_title, "
         "sign2_title, sign3_title) VALUES (1, 'Morvek Auto Garage & Express Wash', "
         "'auto_garage', '', '', '', '', '', 15.0, 16.0, 5000, '', '#ea580c', '', "
         "'Lead Mechanic', 'Service Advisor', 'Workshop Manager');");
    // SaveSettings' refusal text is not used here.
    std::string ignored;
    SaveSettings(seed, ignored);
    tx.Commit();
}

std::unique_ptr<TGarageQuery> TGarageDB::OpenQuery(const std::string& sql) {
    try {
        // Preparing may throw. There is one retry; a second failure propagates to the caller.
        return std::make_unique<TGarageQuery>(db_, sql);
    } catch (const std::exception&) {
        // A stray transaction left open by a failed statement is dropped
        // before the one retry (never one of our own writes in progress).
        if (writeDepth_ == 0 && !sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        // The retry is made whether or not a rollback was run above.
        return std::make_unique<TGarageQuery>(db_, sql);
    }
}

TGarageDB::TChangeStamp TGarageDB::ChangeStamp() {
    TChangeStamp stamp;
    stamp.instance = instanceId_;
    // instance tells connections apart, changes follows writes made here, and dataVersion follows
    // commits from other connections.
    stamp.changes = sqlite3_total_changes64(db_);
    sqlite3_stmt* st = Prepared("PRAGMA data_version;");
    // -1 marks a data_version read that returned no row.
    stamp.dataVersion = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    // Reset so the cached statement is ready for the next call and holds no read open.
    sqlite3_reset(st);
    return stamp;
}
