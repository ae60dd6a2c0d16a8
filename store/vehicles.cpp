// Vehicle registry: one row per plate, accumulating visits, spend, odometer
// and service schedule.
#include "platform/clock.h"
#include "store/garage_db.h"
#include "store/service_schedule.h"
#include "store/statement.h"

// Ids of zero or below return false without querying. When no row is found, out is left untouched.
bool TGarageDB::LoadVehicle(int id, TVehicleRecord& out) {
    if (id <= 0) return false;
    TStatement q(*this, "SELECT * FROM vehicles WHERE id = :id LIMIT 1;");
    q.Bind(":id", id);
    if (!q.Step()) return false;
    out.id = q.Int32("id");
    out.plate_no = q.Text("plate_no");
    out.make_model = q.Text("make_model");
    out.vehicle_class = q.Text("vehicle_class");
    out.owner_name = q.Text("owner_name");
    out.owner_phone = q.Text("owner_phone");
    out.current_odometer_km = q.Int32("current_odometer_km");
    out.next_service_km = q.Int32("next_service_km");
    out.last_service_date = q.Text("last_service_date");
    out.total_visits = q.Int32("total_visits");
    out.total_spent_kes = q.Float("total_spent_kes");
    out.notes = q.Text("notes");
    out.created_at = q.Text("created_at");
    return true;
}

// The plate is normalised before comparison, so it matches the stored form, and an empty result
// returns false. The braces end the id lookup, resetting its statement, before LoadVehicle runs.
bool TGarageDB::FindVehicleByPlate(const std::string& plate, TVehicleRecord& out) {
    const std::string normalised = NormalisePlate(plate);
    if (normalised.empty()) return false;
    int id = 0;
    {
        TStatement q(*this, "SELECT id FROM vehicles WHERE plate_no = :pl LIMIT 1;");
        q.Bind(":pl", normalised);
        if (!q.Step()) return false;
        id = q.Int32("id");
    }
    return LoadVehicle(id, out);
}

// Upserts by plate: the existing row is updated by merging in the given fields, otherwise a new
// row is inserted. Returns the row id, or 0 for an empty plate. The lookup normalises the plate
// but the insert stores it as given, so both callers shown pass an already normalised plate. It
// opens no transaction of its own; both callers wrap it in one.
int TGarageDB::SaveVehicle(const std::string& plate, const std::string& makeModel,
                           const std::string& vehicleClass, const std::string& ownerName,
                           const std::string& ownerPhone, int odometerKm, int nextServiceKm,
                           bool addVisit, double amountToAdd, const std::string& lastServiceDate,
                           const std::string& notes) {
    if (plate.empty()) return 0;
    const std::string createdAt = morvek_clock::NowText();
    // Negative amounts count as 0, so total spend never decreases.
    const double amount = amountToAdd < 0 ? 0.0 : amountToAdd;
    const std::string mm = Trim(makeModel), owner = Trim(ownerName);
    const std::string lsd = Trim(lastServiceDate), nt = Trim(notes);

    TVehicleRecord v;
    if (FindVehicleByPlate(plate, v)) {
        // An incoming value replaces the stored one only when it says something.
        std::string newMake = mm.empty() ? v.make_model : mm;
        // Placeholder used when both the stored and the incoming make are empty.
        if (newMake.empty()) newMake = "General Vehicle";
        std::string newOwner = owner.empty() ? v.owner_name : owner;
        if (newOwner.empty()) newOwner = "Walk-In Owner";
        // The odometer only moves forward: stored 40000 with incoming 38000 or 0 keeps 40000. Next
        // service is replaced only by a positive value. The visit count rises by one only when
        // addVisit is set. Spend is added and rounded, for example 1200.5 + 800 = 2000.5. Class
        // and phone are normalised and replaced only when supplied.
        TStatement(*this,
                   "UPDATE vehicles SET make_model = :mm, vehicle_class = :vc, owner_name = :onm,  "
                   " owner_phone = :oph, current_odometer_km = :odo, next_service_km = :nsk,   "
                   "last_service_date = :lsd, total_visits = :vis, total_spent_kes = :sp, notes = "
                   ":nt WHERE id = :id;")
            .Bind(":mm", newMake)
            .Bind(":vc", Trim(vehicleClass).empty() ? v.vehicle_class
                                                    : NormaliseVehicleClass(vehicleClass))
            .Bind(":onm", newOwner)
            .Bind(":oph", Trim(ownerPhone).empty() ? v.owner_phone : NormalisePhone(ownerPhone))
            .Bind(":odo", (odometerKm > 0 && odometerKm > v.current_odometer_km)
                              ? odometerKm
                              : v.current_odometer_km)
            .Bind(":nsk", nextServiceKm > 0 ? nextServiceKm : v.next_service_km)
            .Bind(":lsd", lsd.empty() ? v.last_service_date : lsd)
            .Bind(":vis", v.total_visits + (addVisit ? 1 : 0))
            .Bind(":sp", RoundMoney(v.total_spent_kes + amount))
            .Bind(":nt", nt.empty() ? v.notes : nt)
            .Bind(":id", v.id)
            .Run();
        return v.id;
    }

    // A new row clamps negative readings to 0 and uses placeholders for an empty make or owner.
    TStatement(*this,
               "INSERT INTO vehicles (plate_no, make_model, vehicle_class, owner_name, owner_phone, "
               "  current_odometer_km, next_service_km, last_service_date, total_visits, "
               "total_spent_kes, notes, created_at) VALUES (:pl, :mm, :vc, :onm, :oph, :odo, :nsk, "
               ":lsd, :vis, :sp, :nt, :ca);")
        .Bind(":pl", plate)
        .Bind(":mm", mm.empty() ? std::string("General Vehicle") : mm)
        .Bind(":vc", NormaliseVehicleClass(vehicleClass))
        .Bind(":onm", owner.empty() ? std::string("Walk-In Owner") : owner)
        .Bind(":oph", NormalisePhone(ownerPhone))
        .Bind(":odo", odometerKm < 0 ? 0 : odometerKm)
        .Bind(":nsk", nextServiceKm < 0 ? 0 : nextServiceKm)
        .Bind(":lsd", lsd)
        .Bind(":vis", addVisit ? 1 : 0)
        .Bind(":sp", RoundMoney(amount))
        .Bind(":nt", nt)
        .Bind(":ca", createdAt)
        .Run();
    // The id of the row just inserted on this connection.
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

// A plate that already exists goes through SaveVehicle's update path, so registering it again
// merges fields rather than failing. Returns true only when a positive id came back.
bool TGarageDB::RegisterVehicle(const std::string& plate, const std::string& makeModel,
                                const std::string& vehicleClass, const std::string& ownerName,
                                const std::string& ownerPhone, int odometerKm, int nextServiceKm,
                                const std::string& notes, int& vehicleId, std::string& error) {
    error.clear();
    vehicleId = 0;
    const std::string normalised = NormalisePlate(plate);
    // The length is checked after normalisation, so stray spaces do not make a plate long enough.
    if (normalised.size() < 3) {
        error = "Please enter a valid vehicle number plate (e.g. KDA 123A).";
        return false;
    }
    if (Trim(makeModel).empty()) {
        error = "Please enter the vehicle Make and Model (e.g. Toyota Fielder).";
        return false;
    }
    if (odometerKm < 0) {
        error = "Current odometer reading cannot be negative.";
        return false;
    }
    // A single transaction covers both the settings read and the write.
    TWriteTransaction tx(*this);
    TGarageSettings settings;
    LoadSettings(settings);
    // For example, odometer 42000 with interval 5000 and no next-service reading gives 47000. An
    // odometer of 0 leaves next service at 0.
    if (nextServiceKm < 1 && odometerKm > 0)
        nextServiceKm = ScheduledServiceKm(odometerKm, settings.default_service_interval_km);
    vehicleId = SaveVehicle(normalised, makeModel, vehicleClass, ownerName, ownerPhone, odometerKm,
                            nextServiceKm, false, 0.0, "", notes);
    tx.Commit();
    return vehicleId > 0;
}
