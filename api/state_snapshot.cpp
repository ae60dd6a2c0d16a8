/*
 * Builds the state document answered on GET "/api/state": the workshop settings, the KPI block, a
 * progress block derived from those same KPIs, and six lists read straight from SQLite. Each list
 * is a query paired with a constant field table. WriteList resolves every named column to an index
 * once, then steps the rows and writes each member by its kind, computing stock and service flags
 * from other columns of the same row. The lists read through the store's connection handle, and
 * any prepare, step or missing-column failure throws out of BuildStateJson with nothing returned.
 */
#include "api/state_snapshot.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "store/garage_db.h"

namespace api {

namespace {

// Publishes the KPIs exactly as loaded, with no derivation; WriteProgress reads the same struct.
void WriteKpis(TJsonWriter& out, const TWorkshopKpis& k) {
    out.BeginObject();
    out.Member("workshopRevenueKES", k.workshopRevenueKES);
    out.Member("releasedJobRevenueKES", k.releasedJobRevenueKES);
    out.Member("releasedJobCount", k.releasedJobCount);
    out.Member("washRevenueKES", k.washRevenueKES);
    out.Member("washTicketCount", k.washTicketCount);
    out.Member("openJobsCount", k.openJobsCount);
    out.Member("openJobsValueKES", k.openJobsValueKES);
    out.Member("partsCount", k.partsCount);
    out.Member("lowStockPartsCount", k.lowStockPartsCount);
    out.Member("partsCostValueKES", k.partsCostValueKES);
    out.Member("partsRetailValueKES", k.partsRetailValueKES);
    out.Member("vehiclesCount", k.vehiclesCount);
    out.Member("serviceDueCount", k.serviceDueCount);
    out.Member("mechanicsCount", k.mechanicsCount);
    out.Member("totalCommissionsKES", k.totalCommissionsKES);
    out.Member("totalPartsCogsKES", k.totalPartsCogsKES);
    out.Member("totalVatKES", k.totalVatKES);
    out.Member("netWorkshopProfitKES", k.netWorkshopProfitKES);
    out.EndObject();
}

// Each of four areas with any activity adds 25, so health runs from 0 to 100 in steps of 25;
// mechanics and parts but no jobs or washes gives 50.
void WriteProgress(TJsonWriter& out, const TWorkshopKpis& k) {
    int health = 0;
    if (k.mechanicsCount > 0) health += 25;
    if (k.partsCount > 0) health += 25;
    if (k.releasedJobCount > 0 || k.openJobsCount > 0) health += 25;
    if (k.washTicketCount > 0) health += 25;

    const char* label = "Workshop Bays Active";
    // The checks run in order, so 'Add Mechanics & Parts' wins whenever both counts are 0, even if
    // jobs or washes exist; mechanics and parts with no jobs or washes gives 'Bays Ready for
    // Vehicles'.
    if (k.mechanicsCount == 0 && k.partsCount == 0)
        label = "Add Mechanics & Parts";
    else if (k.releasedJobCount == 0 && k.washTicketCount == 0 && k.openJobsCount == 0)
        label = "Bays Ready for Vehicles";

    out.BeginObject();
    // Written as a double although it is always a multiple of 25.
    out.Member("healthPct", static_cast<double>(health));
    out.Member("statusLabel", label);
    out.Key("milestones");
    out.BeginArray();
    // The first milestone is always unlocked; each of the others unlocks when its KPI count is
    // above 0.
    AddMilestone(out, "stock_guard", "Auto Parts Deduction",
                 "Deducts spare parts automatically on job cards and prevents negative store "
                 "balances",
                 "fa-shield-halved", true);
    AddMilestone(out, "service_km", "Odometer Service Alerts",
                 "Tracks current mileage and flags vehicles due for scheduled service",
                 "fa-calendar-check", k.vehiclesCount > 0);
    AddMilestone(out, "comm_auto", "Mechanic Commission Calc",
                 "Computes labor and car wash attendant commission percentages automatically",
                 "fa-users", k.mechanicsCount > 0);
    AddMilestone(out, "job_release", "Gate Release & Invoicing",
                 "Issues printable tax invoices, exit gate passes, and WhatsApp pickup notices",
                 "fa-file-invoice", k.releasedJobCount > 0);
    AddMilestone(out, "wash_desk", "Express Car Wash Desk",
                 "Logs saloon, SUV, truck, and boda wash tickets with instant receipts",
                 "fa-bolt", k.washTicketCount > 0);
    out.EndArray();
    out.EndObject();
}

// A result set on the store's connection with columns resolved by name once
// per query, read by index and handed to the writer without copies. The
// lists are the bulk of the snapshot, so per-field cost matters here.
class TListQuery {
public:
    // Prepares on the store's connection; when preparing fails the statement is finalized (a no-op
    // in SQLite if it stayed null) and the connection's message is thrown, so no object is left to
    // finalize it again.
    TListQuery(TGarageDB& db, const char* sql) : db_(db.Handle()) {
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    // The object owns the statement, hence copying is deleted and the destructor finalizes it on
    // every exit, including exceptions thrown mid-list.
    ~TListQuery() { sqlite3_finalize(stmt_); }
    TListQuery(const TListQuery&) = delete;
    TListQuery& operator=(const TListQuery&) = delete;

    // True for each row, false once the result is exhausted; any other result code throws with
    // SQLite's message.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Linear search of the result names, which are the AS aliases where given; it runs once per
    // column before stepping, and a name the query lacks throws out_of_range, failing the whole
    // snapshot.
    int Column(const char* name) const {
        const int n = sqlite3_column_count(stmt_);
        for (int i = 0; i < n; ++i)
            if (std::strcmp(sqlite3_column_name(stmt_, i), name) == 0) return i;
        throw std::out_of_range(std::string("no result column ") + name);
    }
    // NULL becomes an empty view. The text is fetched before its byte count, as SQLite requires
    // for the count to match, and the view points into the current row, so it must be written
    // before the next Step.
    std::string_view Text(int i) const {
        const unsigned char* p = sqlite3_column_text(stmt_, i);
        if (!p) return {};
        return {reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, i))};
    }
    double Float(int i) const { return sqlite3_column_double(stmt_, i); }
    long long Int64(int i) const { return sqlite3_column_int64(stmt_, i); }
    // Values outside the 32-bit range do not survive the narrowing; the columns read through it
    // are ids, counts and kilometres.
    int Int32(int i) const {
        return static_cast<int>(static_cast<int32_t>(sqlite3_column_int64(stmt_, i)));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// How a list member is produced from its row.
enum class EField {
    Text,         // JSON string from a text column
    Int,          // JSON number from a 32-bit integer column
    Number,       // JSON number from a double column
    Flag,         // true when the integer column is not 0
    LowStock,     // stock_qty <= reorder_level + 0.0001
    RemainingKm,  // next_service_km - current_odometer_km (32-bit)
    ServiceDue,   // a service is set and the odometer is within 500 km of it
    Overdue,      // a service is set and the odometer has reached it
};

// One published member: its JSON key, the source column, and how the value is produced.
struct TField {
    const char* key;
    const char* column;  // null for computed members
    EField kind;
};

// Writes one JSON array with an object per row, members as listed.
template <size_t N>
void WriteList(TJsonWriter& out, TGarageDB& db, const char* sql, const TField (&fields)[N]) {
    // The statement is prepared and its columns resolved before any output, so a bad query or
    // field table throws before the array is opened.
    TListQuery q(db, sql);
    int index[N];
    // Inputs of the computed members, resolved only when some field needs them and left at -1
    // otherwise; several service fields resolve the same two columns again, which changes nothing.
    int stock = -1, reorder = -1, odometer = -1, next = -1;
    for (size_t f = 0; f < N; ++f) {
        // Computed members get -1 here since they read through the shared indices above.
        index[f] = fields[f].column ? q.Column(fields[f].column) : -1;
        switch (fields[f].kind) {
            case EField::LowStock:
                stock = q.Column("stock_qty");
                reorder = q.Column("reorder_level");
                break;
            case EField::RemainingKm:
            case EField::ServiceDue:
            case EField::Overdue:
                odometer = q.Column("current_odometer_km");
                next = q.Column("next_service_km");
                break;
            default:
                break;
        }
    }
    out.BeginArray();
    while (q.Step()) {
        out.BeginObject();
        for (size_t f = 0; f < N; ++f) {
            out.Key(fields[f].key);
            switch (fields[f].kind) {
                case EField::Text: out.String(q.Text(index[f])); break;
                case EField::Int: out.Int(q.Int32(index[f])); break;
                case EField::Number: out.Number(q.Float(index[f])); break;
                case EField::Flag: out.Bool(q.Int64(index[f]) != 0); break;
                // The 0.0001 margin absorbs float error: stock 5 with reorder level 5 counts as
                // low, as does 5.00005, while 5.001 does not.
                case EField::LowStock: out.Bool(q.Float(stock) <= q.Float(reorder) + 0.0001); break;
                case EField::RemainingKm: {
                    // Subtracted in 64 bits so the difference cannot overflow before narrowing;
                    // next 15000 and odometer 12400 give 2600, and a passed service is negative,
                    // e.g. -300 at 10300 for 10000.
                    const long long diff = static_cast<long long>(q.Int32(next)) - q.Int32(odometer);
                    out.Int(static_cast<int32_t>(diff));
                    break;
                }
                case EField::ServiceDue: {
                    const long long n = q.Int32(next), o = q.Int32(odometer);
                    // A next service of 0 or less means none is set. With next 15000 the vehicle
                    // is due from 14500 km; 14600 is due but not overdue, which needs 15000.
                    out.Bool(n > 0 && o >= n - 500);
                    break;
                }
                case EField::Overdue: {
                    const long long n = q.Int32(next), o = q.Int32(odometer);
                    out.Bool(n > 0 && o >= n);
                    break;
                }
            }
        }
        out.EndObject();
    }
    out.EndArray();
}

// Parts columns published by name; the only computed member is isLowStock, from stock_qty and
// reorder_level.
constexpr TField kPartFields[] = {
    {"id", "id", EField::Int},
    {"sku", "sku", EField::Text},
    {"partName", "part_name", EField::Text},
    {"category", "category", EField::Text},
    {"buyingPriceKES", "buying_price_kes", EField::Number},
    {"sellingPriceKES", "selling_price_kes", EField::Number},
    {"stockQty", "stock_qty", EField::Number},
    {"reorderLevel", "reorder_level", EField::Number},
    {"usedQty", "used_qty", EField::Number},
    {"isLowStock", nullptr, EField::LowStock},
};

// `active` and `created_at` are not published.
constexpr TField kMechanicFields[] = {
    {"id", "id", EField::Int},
    {"staffCode", "staff_code", EField::Text},
    {"fullName", "full_name", EField::Text},
    {"role", "role", EField::Text},
    {"phone", "phone", EField::Text},
    {"specialty", "specialty", EField::Text},
    {"commissionPct", "commission_pct", EField::Number},
    {"jobsCompleted", "jobs_completed", EField::Int},
    {"washesCompleted", "washes_completed", EField::Int},
    {"totalRevenueKES", "total_revenue_kes", EField::Number},
    {"totalCommissionKES", "total_commission_kes", EField::Number},
};

// The three computed members derive from current_odometer_km and next_service_km of the same row,
// so both must be in the result.
constexpr TField kVehicleFields[] = {
    {"id", "id", EField::Int},
    {"plateNo", "plate_no", EField::Text},
    {"makeModel", "make_model", EField::Text},
    {"vehicleClass", "vehicle_class", EField::Text},
    {"ownerName", "owner_name", EField::Text},
    {"ownerPhone", "owner_phone", EField::Text},
    {"currentOdometerKm", "current_odometer_km", EField::Int},
    {"nextServiceKm", "next_service_km", EField::Int},
    {"remainingKm", nullptr, EField::RemainingKm},
    {"isServiceDue", nullptr, EField::ServiceDue},
    {"isOverdue", nullptr, EField::Overdue},
    {"lastServiceDate", "last_service_date", EField::Text},
    {"totalVisits", "total_visits", EField::Int},
    {"totalSpentKES", "total_spent_kes", EField::Number},
    {"notes", "notes", EField::Text},
};

// isCompleted is the only Flag member, true for any nonzero is_completed.
constexpr TField kJobCardFields[] = {
    {"id", "id", EField::Int},
    {"jobNo", "job_no", EField::Text},
    {"plateNo", "plate_no", EField::Text},
    {"makeModel", "make_model", EField::Text},
    {"vehicleClass", "vehicle_class", EField::Text},
    {"ownerName", "owner_name", EField::Text},
    {"ownerPhone", "owner_phone", EField::Text},
    {"mileageKm", "mileage_km", EField::Int},
    {"nextServiceKm", "next_service_km", EField::Int},
    {"mechanicId", "mechanic_id", EField::Int},
    {"mechanicName", "mechanic_name", EField::Text},
    {"commissionPct", "commission_pct", EField::Number},
    {"mechanicCommissionKES", "mechanic_commission_kes", EField::Number},
    {"partId", "part_id", EField::Int},
    {"partSku", "part_sku", EField::Text},
    {"partName", "part_name", EField::Text},
    {"partQty", "part_qty", EField::Number},
    {"partsTotalKES", "parts_total_kes", EField::Number},
    {"laborFeeKES", "labor_fee_kes", EField::Number},
    {"vatAmountKES", "vat_amount_kes", EField::Number},
    {"totalKES", "total_kes", EField::Number},
    {"diagnosticNotes", "diagnostic_notes", EField::Text},
    {"status", "status", EField::Text},
    {"paymentMode", "payment_mode", EField::Text},
    {"paymentRef", "payment_ref", EField::Text},
    {"isCompleted", "is_completed", EField::Flag},
    {"createdAt", "created_at", EField::Text},
    {"completedAt", "completed_at", EField::Text},
};

// Wash ticket rows published one to one, with no computed members.
constexpr TField kWashTicketFields[] = {
    {"id", "id", EField::Int},
    {"ticketNo", "ticket_no", EField::Text},
    {"plateNo", "plate_no", EField::Text},
    {"vehicleClass", "vehicle_class", EField::Text},
    {"packageName", "package_name", EField::Text},
    {"attendantId", "attendant_id", EField::Int},
    {"attendantName", "attendant_name", EField::Text},
    {"commissionPct", "commission_pct", EField::Number},
    {"commissionKES", "commission_kes", EField::Number},
    {"priceKES", "price_kes", EField::Number},
    {"vatAmountKES", "vat_amount_kes", EField::Number},
    {"paymentMode", "payment_mode", EField::Text},
    {"paymentRef", "payment_ref", EField::Text},
    {"ownerPhone", "owner_phone", EField::Text},
    {"notes", "notes", EField::Text},
    {"createdAt", "created_at", EField::Text},
};

// The selected created_at orders the feed and is not published.
constexpr TField kActivityFields[] = {
    {"id", "id", EField::Int},
    {"docNo", "doc_no", EField::Text},
    {"date", "doc_date", EField::Text},
    {"kind", "kind", EField::Text},
    {"plateNo", "plate_no", EField::Text},
    {"subtitle", "subtitle", EField::Text},
    {"technician", "tech", EField::Text},
    {"status", "status", EField::Text},
    {"paymentMode", "payment_mode", EField::Text},
    {"totalKES", "amount_kes", EField::Number},
};

// Both branches select the same eleven columns in the same order, as UNION ALL requires; the sort
// and LIMIT 60 apply to the merged rows, keeping the 60 with the highest created_at of either
// kind. Ids can repeat across kinds, which 'kind' separates; wash rows are always 'Paid'.
const char* const kActivitySql =
    "SELECT id, job_no AS doc_no, substr(created_at, 1, 10) AS doc_date, created_at, "
    "  'job' AS kind, plate_no, make_model AS subtitle, mechanic_name AS tech, "
    "  status, payment_mode, total_kes AS amount_kes FROM job_cards "
    "UNION ALL "
    "SELECT id, ticket_no AS doc_no, substr(created_at, 1, 10) AS doc_date, created_at, "
    "  'wash' AS kind, plate_no, package_name AS subtitle, attendant_name AS tech, "
    "  'Paid' AS status, payment_mode, price_kes AS amount_kes FROM wash_tickets "
    "ORDER BY created_at DESC LIMIT 60;";

}  // namespace

// Unlike the settings request, presetType is published here; the logo data URI is written in full,
// which is why the snapshot reserve adds its length.
void SettingsToJson(TJsonWriter& out, const TGarageSettings& s) {
    out.BeginObject();
    out.Member("workshopName", s.workshop_name);
    out.Member("presetType", s.preset_type);
    out.Member("tagline", s.tagline);
    out.Member("addressLine", s.address_line);
    out.Member("phoneEmail", s.phone_email);
    out.Member("kraPin", s.kra_pin);
    out.Member("paybillTill", s.paybill_till);
    out.Member("defaultCommissionPct", s.default_commission_pct);
    out.Member("vatRate", s.vat_rate);
    out.Member("defaultServiceIntervalKm", s.default_service_interval_km);
    out.Member("receiptFooter", s.receipt_footer);
    out.Member("brandColor", s.brand_color);
    out.Member("logoDataURI", s.logo_data_uri);
    out.Member("sign1Title", s.sign1_title);
    out.Member("sign2Title", s.sign2_title);
    out.Member("sign3Title", s.sign3_title);
    out.EndObject();
}

// One milestone object; the caller must already have opened an array.
void AddMilestone(TJsonWriter& out, const char* code, const char* title, const char* desc,
                  const char* icon, bool unlocked) {
    out.BeginObject();
    out.Member("code", code);
    out.Member("title", title);
    out.Member("desc", desc);
    out.Member("icon", icon);
    out.Member("unlocked", unlocked);
    out.EndObject();
}

// Settings come first because the writer reserve depends on the logo's size; the KPIs are loaded
// once and feed both the kpis and progress blocks. CachedStateJson calls this and reuses the
// result while the change stamp is unchanged.
std::string BuildStateJson(TGarageDB& db) {
    TGarageSettings settings;
    TWorkshopKpis kpis;
    db.LoadSettings(settings);
    db.LoadKpis(kpis);

    // A full snapshot (460 capped rows plus parts and staff) is ~200 KiB; a
    // logo data URI adds its own length.
    TJsonWriter out(256 * 1024 + settings.logo_data_uri.size());
    out.BeginObject();
    out.Key("settings");
    SettingsToJson(out, settings);
    out.Key("kpis");
    WriteKpis(out, kpis);
    out.Key("progress");
    WriteProgress(out, kpis);
    // The six lists, each read to the end and freed before the next.
    out.Key("parts");
    // Lists use SELECT *, so the field tables pick columns by name and unlisted ones are skipped;
    // the caps 200, 100, 100 and the activity's 60 make the 460 rows in the reserve estimate.
    WriteList(out, db, "SELECT * FROM parts ORDER BY part_name ASC;", kPartFields);
    out.Key("mechanics");
    WriteList(out, db, "SELECT * FROM mechanics ORDER BY full_name ASC;", kMechanicFields);
    out.Key("vehicles");
    WriteList(out, db, "SELECT * FROM vehicles ORDER BY id DESC LIMIT 200;", kVehicleFields);
    out.Key("jobCards");
    WriteList(out, db, "SELECT * FROM job_cards ORDER BY id DESC LIMIT 100;", kJobCardFields);
    out.Key("washTickets");
    WriteList(out, db, "SELECT * FROM wash_tickets ORDER BY id DESC LIMIT 100;",
              kWashTicketFields);
    out.Key("recentActivity");
    WriteList(out, db, kActivitySql, kActivityFields);
    out.EndObject();
    return out.Take();
}

}  // namespace api
