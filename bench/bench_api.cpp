// Workshop API throughput against the raw SQL it runs.
//
// For 1k, 10k and 100k documents (half job cards, half wash tickets) this
// times, as requests per second:
//   - GET "/api/state", POST "/api/job-card" (with its three documents) and
//     POST "/api/export-reports" over real HTTP on a loopback port (a new
//     connection per request, as the interface does);
//   - the same requests handed to the engine's request handler in process
//     (no sockets);
//   - the floor: the SQL each request runs, prepared once and stepped to the
//     end with every column read, on the same connection in the same run.
// and prints each as time per request ÷ time of its floor, the job card also
// as its rate's share of the floor rate, and the fixed cost of a request that
// matches no route (connection, thread, suite gate).
//
// Usage: bench_api [seconds-per-measurement, default 1.0]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/garage_api_thread.h"
#include "api/state_snapshot.h"
#include "store/garage_db.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds that each Measure call keeps repeating its function; set from the first command-line
// argument.
double g_budgetSeconds = 1.0;

// ---------------------------------------------------------------- timing

struct TRate {
    // Mean timed runs per second over the timed span.
    double perSecond = 0;
    // Mean seconds per run, the reciprocal of perSecond; the printed ratios divide these.
    double secondsEach = 0;
    // Timed runs only; the warm-up call is not counted.
    int runs = 0;
};

// Runs `fn` until the time budget is spent (at least `minRuns`, at most
// `maxRuns` times) and returns the mean rate.
TRate Measure(const std::function<void()>& fn, int minRuns = 3, int maxRuns = 3000) {
    // Runs before start is taken, so it adds nothing to elapsed or runs.
    fn();  // warm the caches and the statement cache
    const auto start = Clock::now();
    int runs = 0;
    double elapsed = 0;
    // Stops at the first check where at least minRuns have run and either the budget is spent or
    // maxRuns is reached. With a 1.0 s budget and 0.3 s per run, elapsed reads 0.3, 0.6, 0.9, then
    // 1.2 s after the fourth run, so there are 4 runs. With a budget of 0, exactly minRuns run.
    while (runs < minRuns || (elapsed < g_budgetSeconds && runs < maxRuns)) {
        fn();
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // For the example above, this gives 4 / 1.2 = 3.33 per second and 1.2 / 4 = 0.3 s each.
    return {runs / elapsed, elapsed / runs, runs};
}

// ---------------------------------------------------------------- HTTP

// One request on a fresh loopback connection; returns the status code.
int HttpRequest(uint16_t port, const std::string& method, const std::string& target,
                const std::string& body, std::string* answer = nullptr) {
    // SOCK_CLOEXEC keeps the descriptor out of any child process.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("connect");
    }
    // Asks the server to close after answering; the read loop below ends only when recv reports
    // the close or an error.
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                      std::to_string(port) + "\r\nConnection: close\r\n";
    // Every POST carries Content-Length, which is 0 when the body is empty, as for export-reports.
    if (!body.empty() || method == "POST")
        req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n";
    req += "\r\n" + body;
    // send may write less than asked, so the loop resumes at the offset. MSG_NOSIGNAL turns a
    // closed peer into an error return instead of SIGPIPE, and any failure just stops sending.
    for (size_t sent = 0; sent < req.size();) {
        ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string in;
    char buf[65536];
    // Reads until end of stream in 64 KiB pieces, keeping the whole answer, headers and body, in
    // one string.
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
    }
    // Close with a reset once the whole answer is in, so thousands of short
    // connections leave no TIME_WAIT entries behind on either side.
    linger lg{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    ::close(fd);
    // Filled after the socket is closed, with the raw bytes including the status line and headers.
    if (answer) *answer = in;
    // The code starts at offset 9 of a status line like "HTTP/1.1 200 OK", and atoi reads 200 and
    // stops at the space. Fewer than 12 bytes cannot hold a code, so the result is 0, which every
    // caller treats as a failure.
    if (in.size() < 12) return 0;
    return std::atoi(in.c_str() + 9);
}

// ---------------------------------------------------------------- raw SQL

class TRawSql {
public:
    // Runs SQL directly on the store's connection, bypassing the store layer, to time the floor.
    // It does not own the connection and finalizes only the statements it prepared, so it must be
    // destroyed before the connection closes.
    explicit TRawSql(sqlite3* db) : db_(db) {}
    ~TRawSql() {
        for (auto& s : cache_) sqlite3_finalize(s.second);
    }
    // Statements are cached by exact SQL text with a linear search, so each distinct string is
    // prepared once and reused on later calls.
    sqlite3_stmt* Stmt(const std::string& sql) {
        for (auto& s : cache_)
            if (s.first == sql) return s.second;
        sqlite3_stmt* st = nullptr;
        // The thrown message carries SQLite's error and the SQL text.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db_) + " " + sql);
        cache_.emplace_back(sql, st);
        return st;
    }
    // Steps to the end reading every column as its stored type; returns rows.
    int ReadAll(const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind = {}) {
        // A cached statement arrives as the last call left it, which reset it and cleared its
        // bindings.
        sqlite3_stmt* st = Stmt(sql);
        if (bind) bind(st);
        int rows = 0;
        // volatile keeps the compiler from dropping column reads whose results are otherwise
        // unused.
        volatile double sink = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            const int n = sqlite3_column_count(st);
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: sink = sink + sqlite3_column_int64(st, i); break;
                    case SQLITE_FLOAT: sink = sink + sqlite3_column_double(st, i); break;
                    // NULL, text and blob columns are read as text, so the text is produced and
                    // its byte count added.
                    default:
                        sqlite3_column_text(st, i);
                        sink = sink + sqlite3_column_bytes(st, i);
                }
            }
        }
        // Anything but SQLITE_DONE throws with SQLite's message.
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        // Reset and clear bindings so the next call of the same SQL starts from the first row with
        // no stale values.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rows;
    }
    void Exec(const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind = {}) {
        sqlite3_stmt* st = Stmt(sql);
        if (bind) bind(st);
        // For statements that return no rows; a row result also counts as failure here.
        if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    sqlite3* Db() const { return db_; }

private:
    sqlite3* db_;
    std::vector<std::pair<std::string, sqlite3_stmt*>> cache_;
};

// Six aggregates: parts, vehicles, active mechanics, open and completed job cards, and wash
// tickets. Each returns one row even on an empty table, with COALESCE turning empty sums into 0.
const char* const kKpiQueries[] = {
    "SELECT COUNT(*) AS cnt,   COALESCE(SUM(CASE WHEN stock_qty <= reorder_level THEN 1 ELSE 0 "
    "END), 0) AS low_cnt,   COALESCE(SUM(stock_qty * buying_price_kes), 0) AS cost_val,   "
    "COALESCE(SUM(stock_qty * selling_price_kes), 0) AS ret_val FROM parts;",
    "SELECT COUNT(*) AS cnt,   COALESCE(SUM(CASE WHEN next_service_km > 0 AND current_odometer_km "
    ">= (next_service_km - 500) THEN 1 ELSE 0 END), 0) AS due_cnt FROM vehicles;",
    "SELECT COUNT(*) AS cnt FROM mechanics WHERE active = 1;",
    "SELECT COUNT(*) AS cnt, COALESCE(SUM(total_kes), 0) AS tot FROM job_cards WHERE is_completed "
    "= 0;",
    "SELECT COUNT(*) AS cnt,   COALESCE(SUM(total_kes), 0) AS rev,   COALESCE(SUM(part_cost_kes), "
    "0) AS cogs,   COALESCE(SUM(mechanic_commission_kes), 0) AS comm,   "
    "COALESCE(SUM(vat_amount_kes), 0) AS vat FROM job_cards WHERE is_completed = 1;",
    "SELECT COUNT(*) AS cnt,   COALESCE(SUM(price_kes), 0) AS rev,   COALESCE(SUM(commission_kes), "
    "0) AS comm,   COALESCE(SUM(vat_amount_kes), 0) AS vat FROM wash_tickets;",
};

// Six list reads: all parts and mechanics, the newest 200 vehicles, 100 job cards and 100 wash
// tickets, and 60 documents of either kind merged by creation time.
const char* const kStateLists[] = {
    "SELECT * FROM parts ORDER BY part_name ASC;",
    "SELECT * FROM mechanics ORDER BY full_name ASC;",
    "SELECT * FROM vehicles ORDER BY id DESC LIMIT 200;",
    "SELECT * FROM job_cards ORDER BY id DESC LIMIT 100;",
    "SELECT * FROM wash_tickets ORDER BY id DESC LIMIT 100;",
    "SELECT id, job_no AS doc_no, substr(created_at, 1, 10) AS doc_date, created_at,   'job' AS "
    "kind, plate_no, make_model AS subtitle, mechanic_name AS tech,   status, payment_mode, "
    "total_kes AS amount_kes FROM job_cards UNION ALL SELECT id, ticket_no AS doc_no, "
    "substr(created_at, 1, 10) AS doc_date, created_at,   'wash' AS kind, plate_no, package_name "
    "AS subtitle, attendant_name AS tech,   'Paid' AS status, payment_mode, price_kes AS "
    "amount_kes FROM wash_tickets ORDER BY created_at DESC LIMIT 60;",
};

// The single settings row with id 1, read by every floor.
const char* const kSettingsQuery = "SELECT * FROM settings WHERE id = 1;";

// The thirteen reads of the snapshot.
void StateFloor(TRawSql& raw) {
    // 1 settings read + 6 aggregates + 6 lists gives the thirteen reads.
    raw.ReadAll(kSettingsQuery);
    for (const char* q : kKpiQueries) raw.ReadAll(q);
    for (const char* q : kStateLists) raw.ReadAll(q);
}

// The reads of the four statements and the ledger (files not written).
void ExportFloor(TRawSql& raw) {
    // One body query per statement: completed documents with profit, mechanics by commission,
    // parts by category, and vehicles by distance to their next service, where vehicles with no
    // service set sort as 9999999 km away.
    static const char* const kBodies[] = {
        "SELECT job_no AS doc_no, substr(created_at,1,10) AS doc_date, 'Job Card' AS kind,   "
        "plate_no, make_model AS detail, mechanic_name AS tech, total_kes AS rev,   part_cost_kes "
        "AS cogs, mechanic_commission_kes AS comm, gross_profit_kes AS profit FROM job_cards "
        "WHERE is_completed = 1 UNION ALL SELECT ticket_no AS doc_no, substr(created_at,1,10) AS "
        "doc_date, 'Car Wash' AS kind,   plate_no, package_name AS detail, attendant_name AS "
        "tech, price_kes AS rev,   0.0 AS cogs, commission_kes AS comm, ROUND(price_kes - "
        "commission_kes, 2) AS profit FROM wash_tickets ORDER BY doc_date DESC, doc_no DESC LIMIT "
        "100;",
        "SELECT * FROM mechanics ORDER BY total_commission_kes DESC, full_name ASC;",
        "SELECT * FROM parts ORDER BY category ASC, part_name ASC;",
        "SELECT * FROM vehicles ORDER BY CASE WHEN next_service_km > 0 THEN (next_service_km - "
        "current_odometer_km) ELSE 9999999 END ASC, plate_no ASC;",
    };
    // Each statement rereads settings and the six aggregates before its body, so one pass is 4 × 8
    // = 32 reads plus the ledger below, 33 in all.
    for (const char* body : kBodies) {
        raw.ReadAll(kSettingsQuery);
        for (const char* q : kKpiQueries) raw.ReadAll(q);
        raw.ReadAll(body);
    }
    // The ledger: every job card and wash ticket, newest first, with no LIMIT, so its cost grows
    // with the document count.
    raw.ReadAll(
        "SELECT job_no AS doc_no, created_at, 'Job Card' AS kind, plate_no, make_model AS "
        "desc_col,   mechanic_name AS staff, status, payment_mode, parts_total_kes, "
        "labor_fee_kes, total_kes,   part_cost_kes, mechanic_commission_kes, gross_profit_kes "
        "FROM job_cards UNION ALL SELECT ticket_no AS doc_no, created_at, 'Car Wash' AS kind, "
        "plate_no, package_name AS desc_col,   attendant_name AS staff, 'Paid' AS status, "
        "payment_mode, 0.0 AS parts_total_kes, price_kes AS labor_fee_kes,   price_kes AS "
        "total_kes, 0.0 AS part_cost_kes, commission_kes AS mechanic_commission_kes,   "
        "ROUND(price_kes - commission_kes, 2) AS gross_profit_kes FROM wash_tickets ORDER BY "
        "created_at DESC;");
}

// The statements opening one job card runs (settings, mechanic, part,
// numbering, stock, vehicle upsert, insert, commit, read back), with values
// computed here instead of by the store's rules.
void JobCardFloor(TRawSql& raw, int serial, int vehicleCount) {
    // Returns a binder that puts v in parameter 1, for the :id queries.
    auto bindInt = [](int v) { return [v](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, v); }; };
    // Cycles through the fixture's plates: with 250 vehicles, serial 251 gives 251 % 250 + 1 = 2,
    // "KV 2", which Fill created.
    const std::string plate = "KV " + std::to_string(serial % vehicleCount + 1);
    // Everything up to COMMIT runs in one transaction, so the writes cost a single commit.
    raw.Exec("BEGIN;");
    raw.ReadAll(kSettingsQuery);
    raw.ReadAll("SELECT * FROM mechanics WHERE id = :id LIMIT 1;", bindInt(1));
    raw.ReadAll("SELECT * FROM parts WHERE id = :id LIMIT 1;", bindInt(1));
    // The next number comes from the row count; its result is not used, only the read is timed.
    raw.ReadAll("SELECT COUNT(*) + 1 AS nxt FROM job_cards;");
    // The FLOOR- prefix keeps these numbers apart from the fixture's JOB-2024- ones.
    const std::string jobNo = "FLOOR-" + std::to_string(serial);
    raw.ReadAll("SELECT COUNT(*) AS cnt FROM job_cards WHERE job_no = :jn;", [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 1, jobNo.c_str(), -1, SQLITE_TRANSIENT);
    });
    // Part 1 holds 1e9 in stock from Fill, so repeated decrements never drive it negative during a
    // run.
    raw.Exec("UPDATE parts SET stock_qty = stock_qty - 1, used_qty = ROUND(used_qty + 1, 2) "
             "WHERE id = 1;");
    raw.ReadAll("SELECT * FROM vehicles WHERE plate_no = :pl LIMIT 1;", [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 1, plate.c_str(), -1, SQLITE_TRANSIENT);
    });
    // The vehicle already exists, so the upsert becomes this update.
    raw.Exec("UPDATE vehicles SET total_visits = total_visits + 1 WHERE plate_no = :pl;",
             [&](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, plate.c_str(), -1, SQLITE_TRANSIENT); });
    // All values are fixed literals except the job number and plate, bound as parameters 1 and 2.
    raw.Exec(
        "INSERT INTO job_cards (job_no, vehicle_id, plate_no, make_model, vehicle_class, "
        "owner_name, owner_phone, mileage_km, next_service_km, mechanic_id, mechanic_name, "
        "commission_pct, mechanic_commission_kes, part_id, part_sku, part_name, part_qty, "
        "part_unit_price_kes, part_cost_kes, custom_parts_kes, parts_total_kes, labor_fee_kes, "
        "vat_rate, vat_amount_kes, total_kes, gross_profit_kes, diagnostic_notes, status, "
        "payment_mode, payment_ref, is_completed, created_at, completed_at) VALUES (:jn, 1, :pl, "
        "'Toyota Axio', 'Saloon', 'Owner', '+254700000000', 45000, 50000, 1, 'Mechanic 1', 15, "
        "150, 1, 'SKU-1', 'Part 1', 1, 450, 300, 100, 550, 1000, 16, 213.79, 1550, 1250, '', "
        "'In Bay', 'Pending', '', 0, '2025-03-14 10:00:00', '');",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 1, jobNo.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, plate.c_str(), -1, SQLITE_TRANSIENT);
        });
    // Read before COMMIT, while this insert is still the connection's last; the id drives the
    // read-back.
    const int id = static_cast<int>(sqlite3_last_insert_rowid(raw.Db()));
    raw.Exec("COMMIT;");
    raw.ReadAll("SELECT * FROM job_cards WHERE id = :id LIMIT 1;", bindInt(id));
    raw.ReadAll(kSettingsQuery);
}

// ---------------------------------------------------------------- fixture

void Exec(sqlite3* db, const std::string& sql) {
    // sqlite3_exec runs every statement in the string; its error text is copied into the exception
    // and then freed.
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

// `documents` split evenly between job cards (every second one released)
// and wash tickets, a quarter as many vehicles, 12 staff and 200 parts.
void Fill(sqlite3* db, int documents) {
    // Example: 1000 documents give 500 job cards, 500 wash tickets and 250 vehicles. An odd count
    // puts the extra document among the wash tickets.
    const int jobs = documents / 2, washes = documents - jobs, vehicles = documents / 4;
    // One transaction for all inserts, so the fill commits once.
    Exec(db, "BEGIN;");
    // A recursive CTE counts 1..12 and inserts one mechanic per number, STAFF-001 to STAFF-012.
    Exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
         "INSERT INTO mechanics (staff_code, full_name, role, commission_pct, created_at) "
         "SELECT printf('STAFF-%03d', i), 'Mechanic ' || i, 'Mechanic', 15, '2024-01-01 08:00:00' "
         "FROM n;");
    // Part 1 gets 1e9 in stock so job cards can draw on it without running out. The others hold i
    // % 20 against a reorder level of 5, so some count as low stock.
    Exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
         "INSERT INTO parts (sku, part_name, category, buying_price_kes, selling_price_kes, "
         "stock_qty, reorder_level, created_at) SELECT 'SKU-' || i, 'Part ' || i, 'Filters', 300, "
         "450, CASE WHEN i = 1 THEN 1e9 ELSE i % 20 END, 5, '2024-01-01 08:00:00' FROM n;");
    // Odometers run 40000 + i % 9000, at most 48999, against a next service at 50000. None reaches
    // the 49500 km due threshold in the vehicle aggregate.
    Exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(vehicles) +
             ") INSERT INTO vehicles (plate_no, make_model, owner_name, owner_phone, "
             "current_odometer_km, next_service_km, total_visits, total_spent_kes, created_at) "
             "SELECT 'KV ' || i, 'Toyota Axio', 'Owner ' || i, '+254700000000', 40000 + i % 9000, "
             "50000, 3, 4500, '2024-01-01 08:00:00' FROM n;");
    // Odd i stay 'In Bay', Pending and open (is_completed 1 - 1 = 0). Even i are Released, paid by
    // M-Pesa and completed an hour after creation. vehicle_id and plate both use 1 + i % vehicles,
    // so they name the same row; the mechanic cycles over the 12.
    Exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(jobs) +
             ") INSERT INTO job_cards (job_no, vehicle_id, plate_no, make_model, owner_name, "
             "owner_phone, mileage_km, next_service_km, mechanic_id, mechanic_name, "
             "commission_pct, mechanic_commission_kes, part_id, part_sku, part_name, part_qty, "
             "part_unit_price_kes, part_cost_kes, custom_parts_kes, parts_total_kes, "
             "labor_fee_kes, vat_amount_kes, total_kes, gross_profit_kes, diagnostic_notes, "
             "status, payment_mode, payment_ref, is_completed, created_at, completed_at) "
             "SELECT printf('JOB-2024-%06d', i), 1 + i % " + std::to_string(vehicles) +
             ", 'KV ' || (1 + i % " + std::to_string(vehicles) +
             "), 'Toyota Axio', 'Owner', '+254700000000', 45000, 50000, 1 + i % 12, "
             "'Mechanic ' || (1 + i % 12), 15, 150, 2, 'SKU-2', 'Part 2', 2, 450, 600, 100, 1000, "
             "1000, 275.86, 2000, 1250, 'Oil service and brake check', "
             "CASE WHEN i % 2 = 0 THEN 'Released' ELSE 'In Bay' END, "
             "CASE WHEN i % 2 = 0 THEN 'M-Pesa' ELSE 'Pending' END, "
             "CASE WHEN i % 2 = 0 THEN 'QK' || i ELSE '' END, 1 - i % 2, "
             "datetime('2024-01-01 08:00:00', '+' || (2 * i) || ' minutes'), "
             "CASE WHEN i % 2 = 0 THEN datetime('2024-01-01 09:00:00', '+' || (2 * i) || ' "
             "minutes') ELSE '' END FROM n;");
    // Tickets are created at 08:01 plus 2i minutes, one minute after job card i, so the two kinds
    // interleave in the merged lists.
    Exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(washes) +
             ") INSERT INTO wash_tickets (ticket_no, vehicle_id, plate_no, vehicle_class, "
             "package_name, attendant_id, attendant_name, commission_pct, commission_kes, "
             "price_kes, vat_amount_kes, payment_mode, payment_ref, owner_phone, notes, "
             "created_at) SELECT printf('WSH-2024-%06d', i), 1 + i % " + std::to_string(vehicles) +
             ", 'KV ' || (1 + i % " + std::to_string(vehicles) +
             "), 'Saloon', 'Full Valet', 1 + i % 12, 'Mechanic ' || (1 + i % 12), 20, 100, 500, "
             "68.97, 'Cash', '', '', '', "
             "datetime('2024-01-01 08:01:00', '+' || (2 * i) || ' minutes') FROM n;");
    Exec(db, "COMMIT;");
}

// ---------------------------------------------------------------- run

uint16_t FreeLoopbackPort() {
    // Binding port 0 lets the kernel pick a free loopback port, which getsockname reads back; the
    // socket is then closed and the number handed to the server.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

struct TRow {
    int documents;
    // stateBuild times BuildStateJson alone, without routing or transport.
    TRate stateHttp, stateInProc, stateBuild, stateFloor;
    TRate jobHttp, jobInProc, jobFloor;
    TRate exportHttp, exportInProc, exportFloor;
    TRate baseHttp, baseInProc;  // a request that matches no route: transport and gate only
};

// Throws with the request's name and status for anything but 200.
void Expect200(int status, const char* what) {
    if (status != 200) throw std::runtime_error(std::string(what) + " answered " +
                                                std::to_string(status));
}

TRow RunSize(int documents) {
    // mkdtemp replaces the XXXXXX in place, so tmpl holds the created folder's path afterwards.
    char tmpl[] = "/tmp/morvek-bench-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    const std::string base = std::string(tmpl) + "/";
    TRow row{};
    row.documents = documents;
    {
        // The inner block ends the server, the raw statements and the database before the folder
        // is removed below.
        TGarageDB db(base + "data/garage_auto.sqlite3");
        const auto fillStart = Clock::now();
        Fill(db.Handle(), documents);
        std::printf("%7d documents: filled in %.2f s\n", documents,
                    std::chrono::duration<double>(Clock::now() - fillStart).count());
        std::fflush(stdout);
        const int vehicles = documents / 4;
        // Declared after db, so its statements are finalized before the database is destroyed.
        TRawSql raw(db.Handle());

        TGarageApiThread server(db, base, FreeLoopbackPort());
        server.Start();
        const uint16_t port = server.BoundPort();
        if (port == 0) throw std::runtime_error("server did not bind");

        int serial = 0;
        // Each call takes the next serial and cycles plates exactly as JobCardFloor does, with
        // mechanic 1 and part 1.
        auto jobBody = [&] {
            ++serial;
            return "{\"plateNo\":\"KV " + std::to_string(serial % vehicles + 1) +
                   "\",\"mechanicId\":1,\"partId\":1,\"partQty\":1,\"customPartsKES\":100,"
                   "\"laborFeeKES\":1000,\"status\":\"In Bay\",\"diagnosticNotes\":\"Brake "
                   "pads\"}";
        };
        // Hands a request to the server's handler without sockets, with a loopback Host header and
        // peer address such as an HTTP client would give.
        auto inProc = [&](const char* method, const char* path, std::string body,
                          int expected = 200) {
            TApiRequest req;
            req.method = method;
            req.path = path;
            req.body = std::move(body);
            req.headers["host"] = "127.0.0.1:" + std::to_string(port);
            req.peerAddress = "127.0.0.1";
            TApiResponse res;
            server.HandleRequest(req, res);
            // A status other than the expected one is reported through Expect200.
            if (res.status != expected) Expect200(res.status, path);
        };

        // The no-route probes come first and expect 404; they measure the cost of a request before
        // any route runs.
        row.baseInProc = Measure([&] { inProc("GET", "/api/none", {}, 404); });
        row.baseHttp = Measure([&] {
            if (HttpRequest(port, "GET", "/api/none", {}) != 404) Expect200(0, "no-route probe");
        });
        // Reads first, so the job cards added below do not change them.
        row.stateFloor = Measure([&] { StateFloor(raw); });
        row.stateBuild = Measure([&] { (void)api::BuildStateJson(db); });
        row.stateInProc = Measure([&] { inProc("GET", "/api/state", {}); });
        row.stateHttp = Measure([&] { Expect200(HttpRequest(port, "GET", "/api/state", {}), "state"); });
        // Export runs are capped at 200, with at least 2, since each pass reads every document.
        row.exportFloor = Measure([&] { ExportFloor(raw); }, 2, 200);
        row.exportInProc = Measure([&] { inProc("POST", "/api/export-reports", {}); }, 2, 200);
        row.exportHttp = Measure(
            [&] { Expect200(HttpRequest(port, "POST", "/api/export-reports", {}), "export"); }, 2,
            200);
        // A counter separate from serial, so floor job numbers run 1, 2, 3 and never repeat within
        // a size.
        int floorSerial = 0;
        row.jobFloor = Measure([&] { JobCardFloor(raw, ++floorSerial, vehicles); });
        row.jobInProc = Measure([&] { inProc("POST", "/api/job-card", jobBody()); });
        row.jobHttp = Measure(
            [&] { Expect200(HttpRequest(port, "POST", "/api/job-card", jobBody()), "job-card"); });
        // Stop then Join, before the database leaves scope.
        server.Stop();
        server.Join();
    }
    std::error_code ec;
    // Removal errors go to ec and are ignored, so a leftover folder does not fail the run.
    std::filesystem::remove_all(base, ec);
    return row;
}

void PrintRow(const char* what, int documents, const TRate& http, const TRate& inProc,
              const TRate& floor, const TRate* build = nullptr) {
    // Each ratio is time per request over time of the floor: 2 ms over HTTP against a 0.5 ms floor
    // prints 4.00x.
    std::printf("%-12s %7d | %9.1f %9.1f %9.1f | %6.2fx %6.2fx", what, documents, http.perSecond,
                inProc.perSecond, floor.perSecond, http.secondsEach / floor.secondsEach,
                inProc.secondsEach / floor.secondsEach);
    // Only the state rows pass build, which adds BuildStateJson's time in ms and its own ratio to
    // the floor.
    if (build)
        std::printf(" | build %.3f ms = %.2fx floor", build->secondsEach * 1e3,
                    build->secondsEach / floor.secondsEach);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    // atof returns 0 for text it cannot read, which leaves Measure at exactly its minimum runs.
    if (argc > 1) g_budgetSeconds = std::atof(argv[1]);
    // The suite's background pass must not leave the machine.
    for (const char* name : {"MORVEK_API_BASE", "MORVEK_SUITE_BASE", "MORVEK_REMOTECLOUD_BASE",
                             "MORVEK_MSPACE_BASE", "MORVEK_MSPACE_URL"})
        setenv(name, "http://127.0.0.1:9", 1);
    std::vector<TRow> rows;
    try {
        // Sizes run in order, each in its own temporary folder; the first exception ends the run
        // with status 1 and prints no table.
        for (int n : {1000, 10000, 100000}) rows.push_back(RunSize(n));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_api: %s\n", e.what());
        return 1;
    }
    std::printf("\nrequests per second; ratio = time per request / time of its raw SQL\n");
    std::printf("%-12s %7s | %9s %9s %9s | %7s %7s\n", "request", "docs", "http", "in-proc",
                "raw SQL", "http", "in-proc");
    for (const TRow& r : rows)
        PrintRow("GET state", r.documents, r.stateHttp, r.stateInProc, r.stateFloor, &r.stateBuild);
    for (const TRow& r : rows)
        PrintRow("POST job", r.documents, r.jobHttp, r.jobInProc, r.jobFloor);
    for (const TRow& r : rows)
        PrintRow("POST export", r.documents, r.exportHttp, r.exportInProc, r.exportFloor);
    // The no-route cost is printed in microseconds, from secondsEach.
    std::printf("\nfixed cost of a request that matches no route (connection, thread, gate):\n");
    for (const TRow& r : rows)
        std::printf("  %7d docs: http %.0f us, in-proc %.0f us\n", r.documents,
                    r.baseHttp.secondsEach * 1e6, r.baseInProc.secondsEach * 1e6);
    // Share of the floor rate: 400 job cards per second against a floor of 800 prints 0.50.
    std::printf("\njob-card rate as a share of its floor rate (target >= 0.5 over HTTP):\n");
    for (const TRow& r : rows)
        std::printf("  %7d docs: http %.2f, in-proc %.2f\n", r.documents,
                    r.jobHttp.perSecond / r.jobFloor.perSecond,
                    r.jobInProc.perSecond / r.jobFloor.perSecond);
    return 0;
}
