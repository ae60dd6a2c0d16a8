// Store throughput against its floor: N job cards opened and released and N
// wash tickets logged through TGarageDB, then the same statement sequence
// run directly on SQLite (prepared once, one transaction per document).
// Usage: bench_store [N]   (default 2000)
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "store/garage_db.h"

namespace {
using Clock = std::chrono::steady_clock;

// Only i % 100 is used, so plates repeat every 100 documents ("KDA 005A" for i = 5 and i = 105).
// After the first hundred, vehicle upserts update an existing row instead of inserting one, in
// both runs.
std::string Plate(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "KDA %03dA", i % 100);
    return buf;
}

// mkdtemp replaces the XXXXXX in the array in place and creates the directory. main removes the
// folder with remove_all on both the success and the error path.
std::string TempFolder() {
    char pattern[] = "/tmp/morvek-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// steady_clock is used so that a wall-clock adjustment during a run cannot stretch or shrink the
// measured time.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Turns the store's bool-plus-error-out calls into exceptions, so the first refusal ends the
// benchmark. main catches it, reports it and deletes the temporary folder.
void Check(bool ok, const std::string& error) {
    if (!ok) throw std::runtime_error("store refused: " + error);
}

// Seeds one part with a stock of 1e9, so N cards each taking one unit never run short, and one
// mechanic whose id every card and ticket uses. Payment refs "JREF<i>" and "WREF<i>" are distinct
// for every document, so duplicate-reference checks never match.
double RunStore(const std::string& path, int n) {
    TGarageDB db(path);
    std::string error;
    int partId = 0, mechId = 0;
    Check(db.SavePart("OF-01", "Oil Filter", "filter", 300, 450, 1e9, 5, partId, error), error);
    Check(db.SaveMechanic(0, "", "Jane Wanjiru", "", "", "", 15, mechId, error), error);
    // The clock starts after seeding, so schema creation and the two seed rows are not counted in
    // the measured time.
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        TJobCardRecord card;
        Check(db.OpenJobCard(Plate(i), "Toyota Fielder", "Saloon", "Ann", "0700000001",
                             10000 + i, 0, mechId, "", partId, 1, 100, 1000, "Brake noise",
                             "in bay", "", "", card, error),
              error);
        Check(db.CompleteJobCard(card.id, "", "mpesa", "JREF" + std::to_string(i), -1, -1, 0, 0,
                                 "Done", card, error),
              error);
    }
    for (int i = 0; i < n; ++i) {
        TWashTicketRecord ticket;
        Check(db.CreateWashTicket(Plate(i), "Saloon", "Body Wash", mechId, "", 500, "mpesa",
                                  "WREF" + std::to_string(i), "0700000001", "", ticket, error),
              error);
    }
    // The elapsed time covers 3n operations: n opens, n releases and n wash tickets.
    return SecondsSince(start);
}

// The floor: the same statements, bound and stepped by hand.
class TRaw {
public:
    explicit TRaw(const std::string& path) {
        { TGarageDB schema(path); }  // same schema and seed, then closed
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open");
        sqlite3_exec(db_,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA "
                     "temp_store=MEMORY; PRAGMA cache_size=-8000; PRAGMA mmap_size=33554432; "
                     "PRAGMA busy_timeout=5000; PRAGMA foreign_keys=ON;",
                     nullptr, nullptr, nullptr);
    }
    // Every cached statement is finalized before closing, because sqlite3_close returns
    // SQLITE_BUSY while prepared statements are still alive.
    ~TRaw() {
        for (auto& [sql, stmt] : stmts_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    // The cache is keyed by the pointer to the SQL text, not the text itself, so callers pass the
    // k* constants to reuse one prepared statement. operator[] first inserts a null slot, and the
    // statement is prepared only when that slot is empty. One statement object is shared by every
    // caller using the same constant, so each use must end in Done before the next begins. The
    // kJob statement, for example, is used both as `back` and as `load`.
    sqlite3_stmt* S(const char* sql) {
        sqlite3_stmt*& stmt = stmts_[sql];
        if (!stmt && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr))
            throw std::runtime_error(sqlite3_errmsg(db_));
        return stmt;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as "JREF" +
    // std::to_string(i) may be destroyed right after binding.
    static void T(sqlite3_stmt* s, const char* p, const std::string& v) {
        sqlite3_bind_text(s, sqlite3_bind_parameter_index(s, p), v.data(), int(v.size()),
                          SQLITE_TRANSIENT);
    }
    static void D(sqlite3_stmt* s, const char* p, double v) {
        sqlite3_bind_double(s, sqlite3_bind_parameter_index(s, p), v);
    }
    static void I(sqlite3_stmt* s, const char* p, long long v) {
        sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, p), v);
    }
    // Returns true while a row is available. Any code other than ROW or DONE throws with the
    // connection's message. Single-row reads only ever take the first step.
    bool Step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        return rc == SQLITE_ROW;
    }
    // Reset lets the statement be stepped again, and clear_bindings sets every parameter to NULL,
    // so a parameter left unbound on the next use is NULL and not the previous document's value.
    void Done(sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    // Errors are not checked here. It runs BEGIN, COMMIT and the seed inserts.
    void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    // The rowid of the most recent insert on this connection. Callers read it right after stepping
    // their insert and before any other insert runs.
    long long LastId() { return sqlite3_last_insert_rowid(db_); }
    sqlite3* db_ = nullptr;

private:
    // Keyed by the address of the SQL string, as described for S.
    std::unordered_map<const char*, sqlite3_stmt*> stmts_;
};

const char* const kSettings = "SELECT * FROM settings WHERE id = 1;";
const char* const kMech = "SELECT * FROM mechanics WHERE id = :id LIMIT 1;";
const char* const kPart = "SELECT * FROM parts WHERE id = :id LIMIT 1;";
// COUNT(*) + 1 is only the first candidate number. NextNumber probes upward from it with kJobTaken
// until a number is free.
const char* const kJobCount = "SELECT COUNT(*) + 1 AS nxt FROM job_cards;";
const char* const kJobTaken = "SELECT COUNT(*) AS cnt FROM job_cards WHERE job_no = :cand;";
const char* const kWashCount = "SELECT COUNT(*) + 1 AS nxt FROM wash_tickets;";
const char* const kWashTaken = "SELECT COUNT(*) AS cnt FROM wash_tickets WHERE ticket_no = :cand;";
const char* const kStock =
    "UPDATE parts SET stock_qty = :sq, used_qty = ROUND(used_qty + :uq, 2) WHERE id = :pid;";
const char* const kVehId = "SELECT id FROM vehicles WHERE plate_no = :pl LIMIT 1;";
const char* const kVeh = "SELECT * FROM vehicles WHERE id = :id LIMIT 1;";
const char* const kVehUpd =
    "UPDATE vehicles SET make_model = :mm, vehicle_class = :vc, owner_name = :onm, owner_phone = "
    ":oph, current_odometer_km = :odo, next_service_km = :nsk, last_service_date = :lsd, "
    "total_visits = :vis, total_spent_kes = :sp, notes = :nt WHERE id = :id;";
const char* const kVehIns =
    "INSERT INTO vehicles (plate_no, make_model, vehicle_class, owner_name, owner_phone, "
    "current_odometer_km, next_service_km, last_service_date, total_visits, total_spent_kes, "
    "notes, created_at) VALUES (:pl, :mm, :vc, :onm, :oph, :odo, :nsk, :lsd, :vis, :sp, :nt, "
    ":ca);";
const char* const kJobIns =
    "INSERT INTO job_cards (job_no, vehicle_id, plate_no, make_model, vehicle_class, owner_name, "
    "owner_phone, mileage_km, next_service_km, mechanic_id, mechanic_name, commission_pct, "
    "mechanic_commission_kes, part_id, part_sku, part_name, part_qty, part_unit_price_kes, "
    "part_cost_kes, custom_parts_kes, parts_total_kes, labor_fee_kes, vat_rate, vat_amount_kes, "
    "total_kes, gross_profit_kes, diagnostic_notes, status, payment_mode, payment_ref, "
    "is_completed, created_at, completed_at) VALUES (:jn, :vid, :pl, :mm, :vc, :onm, :oph, :mkm, "
    ":nsk, :mid, :mnm, :cp, :ck, :pid, :psk, :pnm, :pqt, :pup, :pco, :cpa, :pto, :lab, :vr, :va, "
    ":tot, :gp, :dn, :st, :pm, :pr, :ic, :ca, :coa);";
const char* const kJob = "SELECT * FROM job_cards WHERE id = :id LIMIT 1;";
// UPPER is applied only to the stored column, so a match needs the bound ref in upper case, which
// "JREF…" and "WREF…" already are. `:x` skips the card's own row, so a card being released does
// not match itself.
const char* const kDupJob =
    "SELECT job_no FROM job_cards WHERE UPPER(payment_ref) = :r AND id <> :x LIMIT 1;";
const char* const kDupWash =
    "SELECT ticket_no FROM wash_tickets WHERE UPPER(payment_ref) = :r LIMIT 1;";
const char* const kJobUpd =
    "UPDATE job_cards SET status = :st, payment_mode = :pm, payment_ref = :pr, custom_parts_kes = "
    ":cpa, parts_total_kes = :pto, labor_fee_kes = :lab, vat_amount_kes = :va, total_kes = :tot, "
    "mechanic_commission_kes = :ck, gross_profit_kes = :gp, mileage_km = :mkm, next_service_km = "
    ":nsk, diagnostic_notes = :dn, is_completed = :ic, completed_at = :coa WHERE id = :id;";
const char* const kMechStats =
    "UPDATE mechanics SET jobs_completed = jobs_completed + :aj, washes_completed = "
    "washes_completed + :aw, total_revenue_kes = ROUND(total_revenue_kes + :ar, 2), "
    "total_commission_kes = ROUND(total_commission_kes + :ac, 2) WHERE id = :id;";
const char* const kWashIns =
    "INSERT INTO wash_tickets (ticket_no, vehicle_id, plate_no, vehicle_class, package_name, "
    "attendant_id, attendant_name, commission_pct, commission_kes, price_kes, vat_rate, "
    "vat_amount_kes, payment_mode, payment_ref, owner_phone, notes, created_at) VALUES (:tn, "
    ":vid, :pl, :vc, :pk, :aid, :anm, :cp, :ck, :pr, :vr, :va, :pm, :rf, :ph, :nt, :ca);";
const char* const kWash = "SELECT * FROM wash_tickets WHERE id = :id LIMIT 1;";

// Read-one-row helper: step, then reset.
void Read(TRaw& r, sqlite3_stmt* s) {
    // The columns are never read. Stepping once and resetting still makes SQLite run the lookup,
    // which is the cost being measured.
    r.Step(s);
    r.Done(s);
}

// Example: with 3 rows, the first candidate is 4, formatted with %04lld as "0004" after the
// prefix. If that job_no exists, 5 is tried next, and so on. Numbers above 9999 simply grow wider.
// The count statement is reset before the probe loop starts.
std::string NextNumber(TRaw& r, const char* countSql, const char* takenSql, const char* prefix) {
    sqlite3_stmt* c = r.S(countSql);
    r.Step(c);
    long long n = sqlite3_column_int64(c, 0);
    r.Done(c);
    for (;; ++n) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s-2025-%04lld", prefix, n);
        sqlite3_stmt* t = r.S(takenSql);
        TRaw::T(t, ":cand", buf);
        r.Step(t);
        const bool free = sqlite3_column_int64(t, 0) == 0;
        r.Done(t);
        if (free) return buf;
    }
}

// Looks the vehicle up by plate. If found, it reads the full row, then overwrites the fields with
// placeholder values and `spend` as the total. Otherwise it inserts a new row. Either way it
// returns the vehicle id. A card's open upserts with spend 0 and its release upserts again with
// 2000, so each release always takes the update path.
long long UpsertVehicle(TRaw& r, const std::string& plate, double spend) {
    sqlite3_stmt* f = r.S(kVehId);
    TRaw::T(f, ":pl", plate);
    long long id = r.Step(f) ? sqlite3_column_int64(f, 0) : 0;
    r.Done(f);
    if (id) {
        sqlite3_stmt* l = r.S(kVeh);
        TRaw::I(l, ":id", id);
        Read(r, l);
        sqlite3_stmt* u = r.S(kVehUpd);
        for (const char* p : {":mm", ":vc", ":onm", ":oph", ":lsd", ":nt"}) TRaw::T(u, p, "x");
        for (const char* p : {":odo", ":nsk", ":vis"}) TRaw::I(u, p, 1);
        TRaw::D(u, ":sp", spend);
        TRaw::I(u, ":id", id);
        r.Step(u);
        r.Done(u);
        return id;
    }
    sqlite3_stmt* s = r.S(kVehIns);
    TRaw::T(s, ":pl", plate);
    for (const char* p : {":mm", ":vc", ":onm", ":oph", ":lsd", ":nt", ":ca"}) TRaw::T(s, p, "x");
    for (const char* p : {":odo", ":nsk", ":vis"}) TRaw::I(s, p, 1);
    TRaw::D(s, ":sp", spend);
    r.Step(s);
    r.Done(s);
    return r.LastId();
}

// Searches job cards first, leaving out `exclude`, and looks at wash tickets only when no job card
// matched. The wash loop passes 0, which no automatically assigned rowid takes, since those start
// at 1.
bool DuplicateRef(TRaw& r, const std::string& ref, long long exclude) {
    sqlite3_stmt* j = r.S(kDupJob);
    TRaw::T(j, ":r", ref);
    TRaw::I(j, ":x", exclude);
    bool found = r.Step(j);
    r.Done(j);
    if (found) return true;
    sqlite3_stmt* w = r.S(kDupWash);
    TRaw::T(w, ":r", ref);
    found = r.Step(w);
    r.Done(w);
    return found;
}

// Adds fixed amounts (500 revenue, 100 commission) to mechanic id 1, the same id the kMech reads
// use.
void MechStats(TRaw& r, int jobs, int washes) {
    sqlite3_stmt* s = r.S(kMechStats);
    TRaw::I(s, ":aj", jobs);
    TRaw::I(s, ":aw", washes);
    TRaw::D(s, ":ar", 500);
    TRaw::D(s, ":ac", 100);
    TRaw::I(s, ":id", 1);
    r.Step(s);
    r.Done(s);
}

// Each card takes two write transactions: open and release. Each is followed by a read-back of the
// card outside the transaction. Each wash ticket takes one transaction. BEGIN IMMEDIATE takes the
// write lock at the start, before any of the reads inside.
double RunFloor(const std::string& path, int n) {
    TRaw r(path);
    r.Exec("INSERT INTO mechanics (staff_code, full_name, role, commission_pct, created_at) "
           "VALUES ('STAFF-001', 'Jane Wanjiru', 'Mechanic', 15, '');"
           "INSERT INTO parts (sku, part_name, category, buying_price_kes, selling_price_kes, "
           "stock_qty, created_at) VALUES ('OF-01', 'Oil Filter', 'Filters', 300, 450, 1e9, '');");
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        // open
        r.Exec("BEGIN IMMEDIATE;");
        // Settings, mechanic and part are each read once per document inside the transaction,
        // before any write.
        Read(r, r.S(kSettings));
        sqlite3_stmt* m = r.S(kMech);
        TRaw::I(m, ":id", 1);
        Read(r, m);
        sqlite3_stmt* p = r.S(kPart);
        TRaw::I(p, ":id", 1);
        Read(r, p);
        const std::string jobNo = NextNumber(r, kJobCount, kJobTaken, "JOB");
        sqlite3_stmt* st = r.S(kStock);
        // The new stock is computed by the caller as an absolute value: 1e9 minus the number of
        // cards opened so far.
        TRaw::D(st, ":sq", 1e9 - i);
        TRaw::D(st, ":uq", 1);
        TRaw::I(st, ":pid", 1);
        r.Step(st);
        r.Done(st);
        const long long vid = UpsertVehicle(r, Plate(i), 0);
        sqlite3_stmt* ins = r.S(kJobIns);
        TRaw::T(ins, ":jn", jobNo);
        TRaw::I(ins, ":vid", vid);
        for (const char* k : {":pl", ":mm", ":vc", ":onm", ":oph", ":mnm", ":psk", ":pnm", ":dn",
                              ":st", ":pm", ":pr", ":ca", ":coa"})
            TRaw::T(ins, k, "x");
        for (const char* k : {":mkm", ":nsk", ":mid", ":pid", ":ic"}) TRaw::I(ins, k, 1);
        for (const char* k : {":cp", ":ck", ":pqt", ":pup", ":pco", ":cpa", ":pto", ":lab", ":vr",
                              ":va", ":tot", ":gp"})
            TRaw::D(ins, k, 1);
        r.Step(ins);
        r.Done(ins);
        // Read before COMMIT while it still refers to this job card insert, since the vehicle
        // upsert ran earlier.
        const long long jobId = r.LastId();
        r.Exec("COMMIT;");
        // `back` is the same cached kJob statement that `load` receives below. This works only
        // because Read resets it after every use.
        sqlite3_stmt* back = r.S(kJob);
        TRaw::I(back, ":id", jobId);
        Read(r, back);

        // release
        r.Exec("BEGIN IMMEDIATE;");
        sqlite3_stmt* load = r.S(kJob);
        TRaw::I(load, ":id", jobId);
        Read(r, load);
        // A match would mean the reference is already on another document. With these unique refs
        // it never happens, but the lookup is still paid for.
        if (DuplicateRef(r, "JREF" + std::to_string(i), jobId)) throw std::runtime_error("dup");
        sqlite3_stmt* upd = r.S(kJobUpd);
        for (const char* k : {":st", ":pm", ":dn", ":coa"}) TRaw::T(upd, k, "x");
        TRaw::T(upd, ":pr", "JREF" + std::to_string(i));
        for (const char* k : {":mkm", ":nsk", ":ic"}) TRaw::I(upd, k, 1);
        TRaw::I(upd, ":id", jobId);
        for (const char* k : {":cpa", ":pto", ":lab", ":va", ":tot", ":ck", ":gp"})
            TRaw::D(upd, k, 1);
        r.Step(upd);
        r.Done(upd);
        MechStats(r, 1, 0);
        UpsertVehicle(r, Plate(i), 2000);
        r.Exec("COMMIT;");
        // Done cleared the bindings after the earlier read, so the id is bound again before
        // reading the released card back.
        TRaw::I(back, ":id", jobId);
        Read(r, back);
    }
    for (int i = 0; i < n; ++i) {
        r.Exec("BEGIN IMMEDIATE;");
        Read(r, r.S(kSettings));
        // The reference check runs before the ticket number is chosen or anything is written, so a
        // duplicate would throw with the transaction still open and nothing written.
        if (DuplicateRef(r, "WREF" + std::to_string(i), 0)) throw std::runtime_error("dup");
        sqlite3_stmt* m = r.S(kMech);
        TRaw::I(m, ":id", 1);
        Read(r, m);
        const std::string ticketNo = NextNumber(r, kWashCount, kWashTaken, "WSH");
        const long long vid = UpsertVehicle(r, Plate(i), 500);
        sqlite3_stmt* ins = r.S(kWashIns);
        TRaw::T(ins, ":tn", ticketNo);
        TRaw::I(ins, ":vid", vid);
        for (const char* k : {":pl", ":vc", ":pk", ":anm", ":pm", ":ph", ":nt", ":ca"})
            TRaw::T(ins, k, "x");
        TRaw::T(ins, ":rf", "WREF" + std::to_string(i));
        TRaw::I(ins, ":aid", 1);
        for (const char* k : {":cp", ":ck", ":pr", ":vr", ":va"}) TRaw::D(ins, k, 1);
        r.Step(ins);
        r.Done(ins);
        // The ticket's rowid is taken before MechStats, whose UPDATE does not change the last
        // insert rowid.
        const long long ticketId = r.LastId();
        MechStats(r, 0, 1);
        r.Exec("COMMIT;");
        sqlite3_stmt* back = r.S(kWash);
        TRaw::I(back, ":id", ticketId);
        Read(r, back);
    }
    return SecondsSince(start);
}
}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for non-numeric text, so "abc" is rejected together with zero and negative
    // counts.
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (n <= 0) {
        std::fprintf(stderr, "usage: bench_store [N]\n");
        return 2;
    }
    const std::string folder = TempFolder();
    try {
        // Two alternating rounds on fresh files; the better of each counts,
        // so neither side pays alone for a cold cache or a noisy neighbour.
        double storeSeconds = 1e30, floorSeconds = 1e30;
        // Each round uses new files named by round, so neither side reuses the other's database or
        // its own earlier one. Store and floor alternate within each round.
        for (int round = 0; round < 2; ++round) {
            const std::string tag = std::to_string(round);
            storeSeconds = std::min(storeSeconds, RunStore(folder + "/store" + tag + ".sqlite3", n));
            floorSeconds = std::min(floorSeconds, RunFloor(folder + "/floor" + tag + ".sqlite3", n));
        }
        // Each card counts twice (open and release) and each wash ticket once. Example: N = 2000
        // gives 6000 operations.
        const double ops = 3.0 * n;  // open + release per card, one per wash ticket
        const double storeRate = ops / storeSeconds, floorRate = ops / floorSeconds;
        std::printf("documents: %d job cards opened+released, %d wash tickets (%d operations)\n",
                    n, n, 3 * n);
        std::printf("store : %10.0f ops/s  (%.3f s)\n", storeRate, storeSeconds);
        std::printf("floor : %10.0f ops/s  (%.3f s)\n", floorRate, floorSeconds);
        // Example: store 3000 ops/s against floor 5000 ops/s prints 0.60.
        std::printf("ratio store/floor: %.2f  (target >= 0.50)\n", storeRate / floorRate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_store: %s\n", e.what());
        // The temporary folder is removed on the error path too, before returning 1.
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    return 0;
}
