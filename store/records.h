// Plain value records: one per table row, fields named as the columns.
#pragma once
#include <string>

// Mirrors the single settings row (id 1). LoadSettings resets a record to these zero and empty
// defaults before reading, so a missing row comes back as exactly this. SaveSettings trims the
// text fields, clamps and replaces some numbers, and supplies a colour when none is given.
struct TGarageSettings {
    std::string workshop_name;
    std::string preset_type;
    std::string tagline;
    std::string address_line;
    std::string phone_email;
    std::string kra_pin;
    std::string paybill_till;
    // A percentage: 15 means 15 per 100 of the price. A wash ticket uses it when no staff record
    // matches the attendant.
    double default_commission_pct = 0;
    double vat_rate = 0;
    // Added to an odometer reading by ScheduledServiceKm when a vehicle is registered without a
    // next-service reading. For example, 42000 plus 5000 gives 47000.
    int default_service_interval_km = 0;
    std::string receipt_footer;
    std::string brand_color;
    // This is the only text field that SaveSettings stores untrimmed.
    std::string logo_data_uri;
    std::string sign1_title;
    std::string sign2_title;
    std::string sign3_title;
};

// Dashboard figures; member names are the keys the state snapshot publishes.
struct TWorkshopKpis {
    double workshopRevenueKES = 0;
    double releasedJobRevenueKES = 0;
    int releasedJobCount = 0;
    double washRevenueKES = 0;
    int washTicketCount = 0;
    int openJobsCount = 0;
    double openJobsValueKES = 0;
    int partsCount = 0;
    int lowStockPartsCount = 0;
    double partsCostValueKES = 0;
    double partsRetailValueKES = 0;
    int vehiclesCount = 0;
    int serviceDueCount = 0;
    int mechanicsCount = 0;
    double totalCommissionsKES = 0;
    double totalPartsCogsKES = 0;
    double totalVatKES = 0;
    double netWorkshopProfitKES = 0;
};

// Filled by LoadVehicle. plate_no holds the normalised plate that lookups compare against. Through
// SaveVehicle's update path, total_visits and total_spent_kes only ever grow, and
// current_odometer_km never moves backwards.
struct TVehicleRecord {
    int id = 0;
    std::string plate_no;
    std::string make_model;
    std::string vehicle_class;
    std::string owner_name;
    std::string owner_phone;
    int current_odometer_km = 0;
    int next_service_km = 0;
    std::string last_service_date;
    int total_visits = 0;
    double total_spent_kes = 0;
    std::string notes;
    std::string created_at;
};

// Also serves as the wash attendant record. When a wash ticket's attendant matches, this
// commission_pct replaces the default from the settings.
struct TMechanicRecord {
    int id = 0;
    std::string staff_code;
    std::string full_name;
    std::string role;
    std::string phone;
    std::string specialty;
    double commission_pct = 0;
    int jobs_completed = 0;
    int washes_completed = 0;
    double total_revenue_kes = 0;
    double total_commission_kes = 0;
    bool active = true;
    std::string created_at;
};

struct TPartRecord {
    int id = 0;
    std::string sku;
    std::string part_name;
    std::string category;
    double buying_price_kes = 0;
    double selling_price_kes = 0;
    double stock_qty = 0;
    double reorder_level = 0;
    double used_qty = 0;
    std::string created_at;
};

// Holds the vehicle, mechanic and part ids together with copies of their names and details, so a
// card can be shown without joins.
struct TJobCardRecord {
    int id = 0;
    std::string job_no;
    int vehicle_id = 0;
    std::string plate_no;
    std::string make_model;
    std::string vehicle_class;
    std::string owner_name;
    std::string owner_phone;
    int mileage_km = 0;
    int next_service_km = 0;
    int mechanic_id = 0;
    std::string mechanic_name;
    double commission_pct = 0;
    double mechanic_commission_kes = 0;
    int part_id = 0;
    std::string part_sku;
    std::string part_name;
    double part_qty = 0;
    double part_unit_price_kes = 0;
    double part_cost_kes = 0;
    double custom_parts_kes = 0;
    double parts_total_kes = 0;
    double labor_fee_kes = 0;
    double vat_rate = 0;
    double vat_amount_kes = 0;
    double total_kes = 0;
    double gross_profit_kes = 0;
    std::string diagnostic_notes;
    std::string status;
    std::string payment_mode;
    std::string payment_ref;
    bool is_completed = false;
    std::string created_at;
    std::string completed_at;
};

// Filled by ReadWashTicket. attendant_id stays 0 when no staff record matched the attendant.
// commission_pct and vat_rate are the rates in force when the ticket was written.
struct TWashTicketRecord {
    int id = 0;
    std::string ticket_no;
    int vehicle_id = 0;
    std::string plate_no;
    std::string vehicle_class;
    std::string package_name;
    int attendant_id = 0;
    std::string attendant_name;
    double commission_pct = 0;
    double commission_kes = 0;
    double price_kes = 0;
    double vat_rate = 0;
    double vat_amount_kes = 0;
    std::string payment_mode;
    std::string payment_ref;
    std::string owner_phone;
    std::string notes;
    std::string created_at;
};
