// Wash tickets: written once, already paid; vehicle and attendant credited
// in the same transaction.
#include "platform/clock.h"
#include "store/document_rules.h"
#include "store/garage_db.h"
#include "store/statement.h"

namespace {
// Shared by both loaders. Columns are read in table order to suit Column's forward search.
void ReadWashTicket(const TStatement& q, TWashTicketRecord& out) {
    out.id = q.Int32("id");
    out.ticket_no = q.Text("ticket_no");
    out.vehicle_id = q.Int32("vehicle_id");
    out.plate_no = q.Text("plate_no");
    out.vehicle_class = q.Text("vehicle_class");
    out.package_name = q.Text("package_name");
    out.attendant_id = q.Int32("attendant_id");
    out.attendant_name = q.Text("attendant_name");
    out.commission_pct = q.Float("commission_pct");
    out.commission_kes = q.Float("commission_kes");
    out.price_kes = q.Float("price_kes");
    out.vat_rate = q.Float("vat_rate");
    out.vat_amount_kes = q.Float("vat_amount_kes");
    out.payment_mode = q.Text("payment_mode");
    out.payment_ref = q.Text("payment_ref");
    out.owner_phone = q.Text("owner_phone");
    out.notes = q.Text("notes");
    out.created_at = q.Text("created_at");
}
}  // namespace

bool TGarageDB::LoadWashTicket(int id, TWashTicketRecord& out) {
    if (id <= 0) return false;
    TStatement q(*this, "SELECT * FROM wash_tickets WHERE id = :id LIMIT 1;");
    q.Bind(":id", id);
    if (!q.Step()) return false;
    ReadWashTicket(q, out);
    return true;
}

// The number is only trimmed, so it must match the stored ticket_no exactly.
bool TGarageDB::FindWashTicketByNumber(const std::string& ticketNo, TWashTicketRecord& out) {
    const std::string number = Trim(ticketNo);
    if (number.empty()) return false;
    TStatement q(*this, "SELECT * FROM wash_tickets WHERE ticket_no = :tn LIMIT 1;");
    q.Bind(":tn", number);
    if (!q.Step()) return false;
    ReadWashTicket(q, out);
    return true;
}

// In one write transaction this resolves the attendant, computes the money, numbers the ticket,
// credits the vehicle and attendant and inserts the ticket. An early return after the guard is
// built rolls back through its destructor. The result is the ticket reloaded from the table.
bool TGarageDB::CreateWashTicket(const std::string& plate, const std::string& vehicleClass,
                                 const std::string& packageName, int attendantId,
                                 const std::string& attendantName, double priceKes,
                                 const std::string& paymentMode, const std::string& paymentRef,
                                 const std::string& ownerPhone, const std::string& notes,
                                 TWashTicketRecord& ticket, std::string& error) {
    error.clear();
    const std::string plateNo = NormalisePlate(plate);
    if (plateNo.size() < 3) {
        error = "Please enter a valid vehicle number plate for the wash ticket.";
        return false;
    }
    // Written as a negated comparison so NaN is rejected too. Any price under one cent is refused.
    if (!(priceKes > 0.009)) {
        error = "Wash ticket price must be greater than KES 0.00.";
        return false;
    }

    TWriteTransaction tx(*this);
    TGarageSettings settings;
    LoadSettings(settings);
    const std::string classText = NormaliseVehicleClass(vehicleClass);
    std::string package = Trim(packageName);
    if (package.empty()) package = "Body Wash";
    std::string mode = NormalisePaymentMode(paymentMode);
    // A ticket is paid when written, so Pending becomes Cash.
    if (mode == "Pending") mode = "Cash";
    const std::string reference = NormaliseCode(paymentRef, false);
    const std::string phone = NormalisePhone(ownerPhone);
    // A non-empty reference must not already be held by anything FindPaymentRef finds. An empty
    // reference skips the check.
    if (!reference.empty()) {
        std::string holder;
        if (FindPaymentRef(reference, holder)) {
            error = DuplicatePaymentRefMessage(reference, holder);
            return false;
        }
    }

    int staffId = 0;
    std::string staffName = Trim(attendantName);
    double percent = settings.default_commission_pct;
    TMechanicRecord attendant;
    // The id is tried first, then the typed name. On a match, the stored name and rate replace the
    // typed ones. Otherwise staffId stays 0 and the default commission applies.
    if ((attendantId > 0 && LoadMechanic(attendantId, attendant)) ||
        (!staffName.empty() && FindMechanicByName(staffName, attendant))) {
        staffId = attendant.id;
        staffName = attendant.full_name;
        percent = attendant.commission_pct;
    }
    if (staffName.empty()) staffName = "Wash Bay Attendant";

    const double price = RoundMoney(priceKes);
    // For example, price 1500 at 20 percent gives a commission of 300.
    const double commission = RoundMoney(price * percent / 100.0);
    const double vatRate = NormaliseVatRate(settings.vat_rate);
    const double vat = VatIncluded(price, vatRate);

    const std::string createdAt = morvek_clock::NowText();
    // The number is drawn inside the same write transaction as the insert that stores it.
    const std::string ticketNo = NextDocumentNumber("WSH", "wash_tickets", "ticket_no");
    // Creates the vehicle with placeholders if the plate is new, and adds one visit and the price
    // to it. The zero readings leave any stored odometer and next service unchanged.
    const int vehicleId =
        SaveVehicle(plateNo, "", classText, "", phone, 0, 0, true, price, "", "");

    TStatement(*this,
               "INSERT INTO wash_tickets (ticket_no, vehicle_id, plate_no, vehicle_class, "
               "package_name,   attendant_id, attendant_name, commission_pct, commission_kes, "
               "price_kes, vat_rate, vat_amount_kes,   payment_mode, payment_ref, owner_phone, "
               "notes, created_at) VALUES (:tn, :vid, :pl, :vc, :pk, :aid, :anm, :cp, :ck, :pr, "
               ":vr, :va, :pm, :rf, :ph, :nt, :ca);")
        .Bind(":tn", ticketNo)
        .Bind(":vid", vehicleId)
        .Bind(":pl", plateNo)
        .Bind(":vc", classText)
        .Bind(":pk", package)
        .Bind(":aid", staffId)
        .Bind(":anm", staffName)
        .Bind(":cp", percent)
        .Bind(":ck", commission)
        .Bind(":pr", price)
        .Bind(":vr", vatRate)
        .Bind(":va", vat)
        .Bind(":pm", mode)
        .Bind(":rf", reference)
        .Bind(":ph", phone)
        .Bind(":nt", Trim(notes))
        .Bind(":ca", createdAt)
        .Run();
    const int ticketId = static_cast<int>(sqlite3_last_insert_rowid(db_));
    // Staff stats are credited only when a staff record matched the attendant.
    if (staffId > 0) AddMechanicStats(staffId, 0, 1, price, commission);
    tx.Commit();
    // The ticket is reloaded after the commit so the caller sees the stored values, including the
    // number and timestamp. Returns false if that reload finds no row.
    return LoadWashTicket(ticketId, ticket);
}
