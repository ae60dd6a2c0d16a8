// Staff registry: mechanics and wash attendants, with their commission
// counters.
#include <cstdio>

#include "platform/clock.h"
#include "store/garage_db.h"
#include "store/statement.h"

// Non-positive ids return false without a query, as does an id with no row; out is written only
// when a row is found.
bool TGarageDB::LoadMechanic(int id, TMechanicRecord& out) {
    if (id <= 0) return false;
    TStatement q(*this, "SELECT * FROM mechanics WHERE id = :id LIMIT 1;");
    q.Bind(":id", id);
    if (!q.Step()) return false;
    out.id = q.Int32("id");
    out.staff_code = q.Text("staff_code");
    out.full_name = q.Text("full_name");
    out.role = q.Text("role");
    out.phone = q.Text("phone");
    out.specialty = q.Text("specialty");
    out.commission_pct = q.Float("commission_pct");
    out.jobs_completed = q.Int32("jobs_completed");
    out.washes_completed = q.Int32("washes_completed");
    out.total_revenue_kes = q.Float("total_revenue_kes");
    out.total_commission_kes = q.Float("total_commission_kes");
    // Any non-zero stored value counts as active.
    out.active = q.Int("active") != 0;
    out.created_at = q.Text("created_at");
    return true;
}

// The input is trimmed and compared with ASCII case ignored on both sides; the matched id then
// goes through LoadMechanic so both lookups fill the record the same way. With duplicate names,
// LIMIT 1 picks one row in no defined order.
bool TGarageDB::FindMechanicByName(const std::string& name, TMechanicRecord& out) {
    const std::string trimmed = Trim(name);
    if (trimmed.empty()) return false;
    int id = 0;
    {
        TStatement q(*this, "SELECT id FROM mechanics WHERE LOWER(full_name) = LOWER(:nm) LIMIT 1;");
        q.Bind(":nm", trimmed);
        if (!q.Step()) return false;
        id = q.Int32("id");
    }
    return LoadMechanic(id, out);
}

// On failure it returns false with error set and mechanicId left at 0; on success mechanicId holds
// the inserted or updated row id.
bool TGarageDB::SaveMechanic(int id, const std::string& staffCode, const std::string& fullName,
                             const std::string& role, const std::string& phone,
                             const std::string& specialty, double commissionPct, int& mechanicId,
                             std::string& error) {
    error.clear();
    mechanicId = 0;
    const std::string name = Trim(fullName);
    if (name.empty()) {
        error = "Mechanic or wash attendant full name is required.";
        return false;
    }
    // Every read and write below runs inside this one write transaction, which is committed only
    // at the end.
    TWriteTransaction tx(*this);
    TGarageSettings settings;
    LoadSettings(settings);
    // A negative commissionPct selects the settings default unchanged; any other value is rounded
    // to cents and capped, so 150 becomes 100 and 12.3456 becomes 12.35.
    double commission = settings.default_commission_pct;
    if (commissionPct >= 0) {
        commission = RoundMoney(commissionPct);
        if (commission > 100) commission = 100;
    }
    std::string roleText = Trim(role);
    if (roleText.empty()) roleText = "Mechanic";
    std::string code = NormaliseCode(staffCode, true);
    const std::string createdAt = morvek_clock::NowText();

    // An explicit id must exist. Without one, a staff code that is already on file turns the
    // create into an update of that row.
    int target = id > 0 ? id : 0;
    if (target > 0) {
        // Editing a row that does not exist would save nothing: say so.
        TStatement q(*this, "SELECT id FROM mechanics WHERE id = :id LIMIT 1;");
        q.Bind(":id", target);
        if (!q.Step()) {
            error = "Selected mechanic or wash attendant was not found.";
            return false;
        }
    } else if (!code.empty()) {
        TStatement q(*this, "SELECT id FROM mechanics WHERE staff_code = :sc LIMIT 1;");
        q.Bind(":sc", code);
        if (q.Step()) target = q.Int32("id");
    }

    if (target == 0) {
        if (code.empty()) {
            // Generated codes start at row count plus one and climb until unused: with 4 rows it
            // tries STAFF-005, then STAFF-006 if that is taken. The %.3lld format pads to at least
            // three digits, so 1234 gives STAFF-1234.
            long long n = 1;
            {
                TStatement q(*this, "SELECT COUNT(*) + 1 AS nxt FROM mechanics;");
                if (q.Step()) n = q.Int("nxt");
            }
            for (;; ++n) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "STAFF-%.3lld", n);
                TStatement q(*this, "SELECT COUNT(*) AS cnt FROM mechanics WHERE staff_code = :sc;");
                q.Bind(":sc", std::string(buf));
                // A failed Step is treated the same as a free code.
                if (!q.Step() || q.Int("cnt") == 0) {
                    code = buf;
                    break;
                }
            }
        }
        // New staff always start with zeroed counters and active set to 1.
        TStatement(*this,
                   "INSERT INTO mechanics (staff_code, full_name, role, phone, specialty, "
                   "commission_pct,   jobs_completed, washes_completed, total_revenue_kes, "
                   "total_commission_kes, active, created_at) VALUES (:sc, :fn, :rl, :ph, :sp, "
                   ":cp, 0, 0, 0, 0, 1, :ca);")
            .Bind(":sc", code)
            .Bind(":fn", name)
            .Bind(":rl", roleText)
            .Bind(":ph", NormalisePhone(phone))
            .Bind(":sp", Trim(specialty))
            .Bind(":cp", commission)
            .Bind(":ca", createdAt)
            .Run();
        // The last inserted row id on this connection is the row just inserted inside the
        // transaction.
        target = static_cast<int>(sqlite3_last_insert_rowid(db_));
    } else {
        // Staff code, counters, active and created_at are left untouched here, so a code passed
        // together with an id is not saved.
        TStatement(*this,
                   "UPDATE mechanics SET full_name = :fn, role = :rl, phone = :ph, specialty = "
                   ":sp, commission_pct = :cp WHERE id = :id;")
            .Bind(":fn", name)
            .Bind(":rl", roleText)
            .Bind(":ph", NormalisePhone(phone))
            .Bind(":sp", Trim(specialty))
            .Bind(":cp", commission)
            .Bind(":id", target)
            .Run();
    }
    tx.Commit();
    mechanicId = target;
    return true;
}

// The counters are increased by the deltas, not overwritten. Amounts are rounded before binding,
// and the sums are rounded again to 2 places in SQL. An id with no row updates nothing.
void TGarageDB::AddMechanicStats(int mechanicId, int jobs, int washes, double revenue,
                                 double commission) {
    if (mechanicId <= 0) return;
    TStatement(*this,
               "UPDATE mechanics SET   jobs_completed = jobs_completed + :aj,   washes_completed = "
               "washes_completed + :aw,   total_revenue_kes = ROUND(total_revenue_kes + :ar, 2),   "
               "total_commission_kes = ROUND(total_commission_kes + :ac, 2) WHERE id = :id;")
        .Bind(":aj", jobs)
        .Bind(":aw", washes)
        .Bind(":ar", RoundMoney(revenue))
        .Bind(":ac", RoundMoney(commission))
        .Bind(":id", mechanicId)
        .Run();
}
