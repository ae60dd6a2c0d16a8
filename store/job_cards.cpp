// Job cards: opening (stock taken, visit counted) and release (payment,
// mechanic and vehicle credited), each one transaction.
#include "platform/clock.h"
#include "store/document_rules.h"
#include "store/garage_db.h"
#include "store/service_schedule.h"
#include "store/statement.h"

namespace {
// Copies each job_cards column by name into the record; q must already be stepped onto a row. Any
// nonzero is_completed counts as completed.
void ReadJobCard(const TStatement& q, TJobCardRecord& out) {
    out.id = q.Int32("id");
    out.job_no = q.Text("job_no");
    out.vehicle_id = q.Int32("vehicle_id");
    out.plate_no = q.Text("plate_no");
    out.make_model = q.Text("make_model");
    out.vehicle_class = q.Text("vehicle_class");
    out.owner_name = q.Text("owner_name");
    out.owner_phone = q.Text("owner_phone");
    out.mileage_km = q.Int32("mileage_km");
    out.next_service_km = q.Int32("next_service_km");
    out.mechanic_id = q.Int32("mechanic_id");
    out.mechanic_name = q.Text("mechanic_name");
    out.commission_pct = q.Float("commission_pct");
    out.mechanic_commission_kes = q.Float("mechanic_commission_kes");
    out.part_id = q.Int32("part_id");
    out.part_sku = q.Text("part_sku");
    out.part_name = q.Text("part_name");
    out.part_qty = q.Float("part_qty");
    out.part_unit_price_kes = q.Float("part_unit_price_kes");
    out.part_cost_kes = q.Float("part_cost_kes");
    out.custom_parts_kes = q.Float("custom_parts_kes");
    out.parts_total_kes = q.Float("parts_total_kes");
    out.labor_fee_kes = q.Float("labor_fee_kes");
    out.vat_rate = q.Float("vat_rate");
    out.vat_amount_kes = q.Float("vat_amount_kes");
    out.total_kes = q.Float("total_kes");
    out.gross_profit_kes = q.Float("gross_profit_kes");
    out.diagnostic_notes = q.Text("diagnostic_notes");
    out.status = q.Text("status");
    out.payment_mode = q.Text("payment_mode");
    out.payment_ref = q.Text("payment_ref");
    out.is_completed = q.Int("is_completed") != 0;
    out.created_at = q.Text("created_at");
    out.completed_at = q.Text("completed_at");
}

// Only an empty string gets the fallback; callers trim first, so blank input falls back too.
std::string OrDefault(const std::string& text, const char* fallback) {
    return text.empty() ? std::string(fallback) : text;
}
}  // namespace

bool TGarageDB::LoadJobCard(int id, TJobCardRecord& out) {
    // Ids of 0 or less are answered without a query.
    if (id <= 0) return false;
    TStatement q(*this, "SELECT * FROM job_cards WHERE id = :id LIMIT 1;");
    q.Bind(":id", id);
    if (!q.Step()) return false;
    ReadJobCard(q, out);
    return true;
}

bool TGarageDB::FindJobCardByNumber(const std::string& jobNo, TJobCardRecord& out) {
    // Surrounding blanks are trimmed before the lookup; a number that is all blanks finds nothing.
    const std::string number = Trim(jobNo);
    if (number.empty()) return false;
    TStatement q(*this, "SELECT * FROM job_cards WHERE job_no = :jn LIMIT 1;");
    q.Bind(":jn", number);
    if (!q.Step()) return false;
    ReadJobCard(q, out);
    return true;
}

bool TGarageDB::OpenJobCard(const std::string& plate, const std::string& makeModel,
                            const std::string& vehicleClass, const std::string& ownerName,
                            const std::string& ownerPhone, int mileageKm, int nextServiceKm,
                            int mechanicId, const std::string& mechanicName, int partId,
                            double partQty, double customPartsKes, double laborFeeKes,
                            const std::string& diagnosticNotes, const std::string& status,
                            const std::string& paymentMode, const std::string& paymentRef,
                            TJobCardRecord& card, std::string& error) {
    error.clear();
    const std::string plateNo = NormalisePlate(plate);
    // These checks need no store access and run before the transaction. A plate shorter than three
    // characters after normalising is refused. Each negative test allows -0.001 of slack, so a
    // labour fee of -0.0005 passes and is then stored as 0.
    if (plateNo.size() < 3) error = "Please enter a valid vehicle number plate (e.g. KDA 123A).";
    else if (laborFeeKes < -0.001) error = "Labor fee cannot be negative.";
    else if (customPartsKes < -0.001) error = "Parts amount cannot be negative.";
    else if (partQty < -0.001) error = "Spare part quantity cannot be negative.";
    if (!error.empty()) return false;

    // The checks below read the store; they run inside the write transaction
    // so that nothing can change between check and write. A refusal rolls
    // back a transaction that wrote nothing.
    TWriteTransaction tx(*this);
    TGarageSettings settings;
    LoadSettings(settings);

    // Only the status Released completes the card at opening. An open card's mode stays Pending
    // whatever mode is asked, and a release asking for Pending is recorded as Cash.
    const std::string statusText = NormaliseJobStatus(status);
    const bool completed = statusText == "Released";
    const std::string phone = NormalisePhone(ownerPhone);
    const std::string reference = NormaliseCode(paymentRef, false);
    std::string mode = "Pending";
    if (completed) {
        mode = NormalisePaymentMode(paymentMode);
        if (mode == "Pending") mode = "Cash";
    }
    // Duplicate codes are checked only for a card released now; an unreleased card stores its
    // reference unchecked, and its later release checks it while excluding the card itself.
    if (completed && !reference.empty()) {
        std::string holder;
        if (FindPaymentRef(reference, holder)) {
            error = DuplicatePaymentRefMessage(reference, holder);
            return false;
        }
    }

    int staffId = 0;
    std::string staffName = Trim(mechanicName);
    double percent = settings.default_commission_pct;
    TMechanicRecord mechanic;
    // The id is tried first, then the trimmed name. A match replaces the given name and the
    // default rate with the stored ones; otherwise staff id stays 0, so no mechanic is credited
    // later.
    if ((mechanicId > 0 && LoadMechanic(mechanicId, mechanic)) ||
        (!staffName.empty() && FindMechanicByName(staffName, mechanic))) {
        staffId = mechanic.id;
        staffName = mechanic.full_name;
        percent = mechanic.commission_pct;
    }
    if (staffName.empty()) staffName = "Assigned Bay Tech";

    TPartRecord part;
    double quantity = 0, unitPrice = 0, partCharge = 0, partCost = 0, newStock = 0;
    const bool usesPart = partId > 0;
    if (usesPart) {
        if (!LoadPart(partId, part)) {
            error = "Selected spare part was not found in store inventory.";
            return false;
        }
        // A quantity of 0, or within 0.0001 of it, means one unit. The 0.0001 slack lets a request
        // equal to stock pass despite float noise: stock 2 and request 2.00005 pass.
        quantity = partQty <= 0.0001 ? 1.0 : partQty;
        if (quantity > part.stock_qty + 0.0001) {
            error = "NEGATIVE-STOCK SHIELD: Only " + FormatQuantity(part.stock_qty) +
                    " in stock for " + part.part_name + " (" + part.sku + "); requested " +
                    FormatQuantity(quantity) + ".";
            return false;
        }
        unitPrice = part.selling_price_kes;
        partCharge = RoundMoney(quantity * unitPrice);
        partCost = RoundMoney(quantity * part.buying_price_kes);
        newStock = RoundMoney(part.stock_qty - quantity);
        // Clamped because that slack can allow a request a hair above stock.
        if (newStock < 0) newStock = 0;
    }

    // Each amount is rounded at its own step, so stored totals equal the sum of stored parts: 2
    // parts at 1,250, custom 500 and labour 1,500 give parts 3,000 and total 4,500, of which VAT
    // at 16 is 620.69 (net 3,879.31).
    const double custom = RoundMoney(customPartsKes < 0 ? 0.0 : customPartsKes);
    const double partsTotal = RoundMoney(partCharge + custom);
    const double labour = RoundMoney(laborFeeKes < 0 ? 0.0 : laborFeeKes);
    const double total = RoundMoney(partsTotal + labour);
    const double vatRate = NormaliseVatRate(settings.vat_rate);
    const double vat = VatIncluded(total, vatRate);
    // Commission is taken on labour only; gross profit subtracts part cost at buying price and
    // that commission. Labour 1,500 at 15% gives 225.
    const double commission = RoundMoney(labour * percent / 100.0);
    const double grossProfit = RoundMoney(total - partCost - commission);

    // A missing next-service reading is scheduled from the mileage and the settings interval; with
    // no mileage it stays as given, and a negative value is then stored as 0.
    if (nextServiceKm < 1 && mileageKm > 0)
        nextServiceKm = ScheduledServiceKm(mileageKm, settings.default_service_interval_km);
    const int mileage = mileageKm < 0 ? 0 : mileageKm;
    const int nextService = nextServiceKm < 0 ? 0 : nextServiceKm;

    const std::string createdAt = morvek_clock::NowText();
    const std::string today = morvek_clock::TodayText();
    // Drawn only after every refusal check has passed, inside the same transaction as the insert
    // that uses it.
    const std::string jobNo = NextDocumentNumber("JOB", "job_cards", "job_no");

    // Stock becomes the value computed above, and used_qty grows by the quantity, rounded to two
    // places in SQL.
    if (usesPart && quantity > 0.0001) {
        TStatement(*this,
                   "UPDATE parts SET stock_qty = :sq, used_qty = ROUND(used_qty + :uq, 2) WHERE id "
                   "= :pid;")
            .Bind(":sq", newStock)
            .Bind(":uq", quantity)
            .Bind(":pid", partId)
            .Run();
    }
    // Every opening counts a visit; spending and the last service date are added only when the
    // card is released now, otherwise CompleteJobCard adds them on release.
    const int vehicleId =
        SaveVehicle(plateNo, makeModel, vehicleClass, ownerName, phone, mileage, nextService, true,
                    completed ? total : 0.0, completed ? today : "", "");

    // Blank make, model and owner get fixed names. Cards without a part store zero and empty part
    // columns, and completed_at is filled only for a card released at opening.
    TStatement(*this,
               "INSERT INTO job_cards (job_no, vehicle_id, plate_no, make_model, vehicle_class, "
               "owner_name, owner_phone,   mileage_km, next_service_km, mechanic_id, mechanic_name, "
               "commission_pct, mechanic_commission_kes,   part_id, part_sku, part_name, part_qty, "
               "part_unit_price_kes, part_cost_kes, custom_parts_kes,   parts_total_kes, "
               "labor_fee_kes, vat_rate, vat_amount_kes, total_kes, gross_profit_kes,   "
               "diagnostic_notes, status, payment_mode, payment_ref, is_completed, created_at, "
               "completed_at) VALUES (:jn, :vid, :pl, :mm, :vc, :onm, :oph, :mkm, :nsk, :mid, "
               ":mnm, :cp, :ck,   :pid, :psk, :pnm, :pqt, :pup, :pco, :cpa, :pto, :lab, :vr, :va, "
               ":tot, :gp,   :dn, :st, :pm, :pr, :ic, :ca, :coa);")
        .Bind(":jn", jobNo)
        .Bind(":vid", vehicleId)
        .Bind(":pl", plateNo)
        .Bind(":mm", OrDefault(Trim(makeModel), "General Vehicle"))
        .Bind(":vc", NormaliseVehicleClass(vehicleClass))
        .Bind(":onm", OrDefault(Trim(ownerName), "Walk-In Owner"))
        .Bind(":oph", phone)
        .Bind(":mkm", mileage)
        .Bind(":nsk", nextService)
        .Bind(":mid", staffId)
        .Bind(":mnm", staffName)
        .Bind(":cp", percent)
        .Bind(":ck", commission)
        .Bind(":pid", usesPart ? partId : 0)
        .Bind(":psk", usesPart ? part.sku : std::string())
        .Bind(":pnm", usesPart ? part.part_name : std::string())
        .Bind(":pqt", quantity)
        .Bind(":pup", unitPrice)
        .Bind(":pco", partCost)
        .Bind(":cpa", custom)
        .Bind(":pto", partsTotal)
        .Bind(":lab", labour)
        .Bind(":vr", vatRate)
        .Bind(":va", vat)
        .Bind(":tot", total)
        .Bind(":gp", grossProfit)
        .Bind(":dn", Trim(diagnosticNotes))
        .Bind(":st", statusText)
        .Bind(":pm", mode)
        .Bind(":pr", reference)
        .Bind(":ic", completed)
        .Bind(":ca", createdAt)
        .Bind(":coa", completed ? createdAt : std::string())
        .Run();
    // Read right after the insert, before AddMechanicStats runs another statement on this
    // connection.
    const int cardId = static_cast<int>(sqlite3_last_insert_rowid(db_));
    // Credited only on release and only for a known staff id; CompleteJobCard refuses completed
    // cards, so a card's stats are credited once.
    if (completed && staffId > 0) AddMechanicStats(staffId, 1, 0, total, commission);
    tx.Commit();
    // The card is reloaded after the commit, so the caller receives the stored row with its id and
    // defaults.
    return LoadJobCard(cardId, card);
}

bool TGarageDB::CompleteJobCard(int jobId, const std::string& status,
                                const std::string& paymentMode, const std::string& paymentRef,
                                double laborFeeKes, double customPartsKes, int mileageKm,
                                int nextServiceKm, const std::string& notesToAppend,
                                TJobCardRecord& card, std::string& error) {
    error.clear();
    // The card is read inside the transaction, so the completed check and the update below see the
    // same row.
    TWriteTransaction tx(*this);
    TJobCardRecord stored;
    if (!LoadJobCard(jobId, stored)) {
        error = "Job card was not found.";
        return false;
    }
    // Refusing a completed card keeps stats, vehicle spending and the payment check from being
    // applied twice.
    if (stored.is_completed) {
        error = "DOUBLE-RELEASE SHIELD: Job card " + stored.job_no +
                " is already completed and released.";
        return false;
    }
    // A blank status means release; any other text is normalised, and a status other than Released
    // saves the edits without completing the card.
    const std::string statusText =
        Trim(status).empty() ? std::string("Released") : NormaliseJobStatus(status);
    const bool completed = statusText == "Released";
    const std::string reference = NormaliseCode(paymentRef, false);
    if (completed && !reference.empty()) {
        // The card's own stored code is not a duplicate: a card opened with
        // its reference is released with the same one.
        std::string holder;
        if (FindPaymentRefExcept(reference, stored.id, holder)) {
            error = DuplicatePaymentRefMessage(reference, holder);
            return false;
        }
    }
    // An unreleased update keeps the stored mode; a release turns Pending into Cash, as at
    // opening.
    std::string mode = stored.payment_mode;
    if (completed) {
        mode = NormalisePaymentMode(paymentMode);
        if (mode == "Pending") mode = "Cash";
    }

    // The part charge is rebuilt from the stored quantity and unit price, so stock and prices are
    // not touched again. VAT and commission use the rate and percentage stored at opening, not
    // current settings: a new labour fee of 2,000 at a stored 15% gives commission 300.
    const double labour = RoundMoney(laborFeeKes >= 0 ? laborFeeKes : stored.labor_fee_kes);
    const double partCharge = RoundMoney(stored.part_qty * stored.part_unit_price_kes);
    const double custom =
        RoundMoney(customPartsKes >= 0 ? customPartsKes : stored.custom_parts_kes);
    const double partsTotal = RoundMoney(partCharge + custom);
    const double total = RoundMoney(partsTotal + labour);
    const double vat = VatIncluded(total, stored.vat_rate);
    const double commission = RoundMoney(labour * stored.commission_pct / 100.0);
    const double grossProfit = RoundMoney(total - stored.part_cost_kes - commission);

    // Only positive readings replace the stored ones; 0 or a negative keeps them.
    const int mileage = mileageKm > 0 ? mileageKm : stored.mileage_km;
    const int nextService = nextServiceKm > 0 ? nextServiceKm : stored.next_service_km;
    const std::string extra = Trim(notesToAppend);
    std::string notes = stored.diagnostic_notes;
    // New notes are appended after " | ", so earlier diagnostic notes are kept.
    if (!extra.empty()) notes = notes.empty() ? extra : notes + " | " + extra;

    const std::string now = morvek_clock::NowText();
    const std::string today = morvek_clock::TodayText();

    // payment_ref takes the code normalised from this call's argument, not the stored one.
    TStatement(*this,
               "UPDATE job_cards SET   status = :st, payment_mode = :pm, payment_ref = :pr,   "
               "custom_parts_kes = :cpa, parts_total_kes = :pto, labor_fee_kes = :lab,   "
               "vat_amount_kes = :va, total_kes = :tot, mechanic_commission_kes = :ck,   "
               "gross_profit_kes = :gp, mileage_km = :mkm, next_service_km = :nsk,   "
               "diagnostic_notes = :dn, is_completed = :ic, completed_at = :coa WHERE id = :id;")
        .Bind(":st", statusText)
        .Bind(":pm", mode)
        .Bind(":pr", reference)
        .Bind(":cpa", custom)
        .Bind(":pto", partsTotal)
        .Bind(":lab", labour)
        .Bind(":va", vat)
        .Bind(":tot", total)
        .Bind(":ck", commission)
        .Bind(":gp", grossProfit)
        .Bind(":mkm", mileage)
        .Bind(":nsk", nextService)
        .Bind(":dn", notes)
        .Bind(":ic", completed)
        .Bind(":coa", completed ? now : std::string())
        .Bind(":id", stored.id)
        .Run();
    if (completed && stored.mechanic_id > 0)
        AddMechanicStats(stored.mechanic_id, 1, 0, total, commission);
    // addVisit is false because the opening already counted the visit; only a release adds the
    // total and today's date. The vehicle is matched by the card's stored plate.
    SaveVehicle(stored.plate_no, stored.make_model, stored.vehicle_class, stored.owner_name,
                stored.owner_phone, mileage, nextService, false, completed ? total : 0.0,
                completed ? today : "", "");
    tx.Commit();
    // Reloaded after the commit so the caller sees the updated row.
    return LoadJobCard(stored.id, card);
}
