// Shared fixtures for the document tests: settings as seeded, the worked
// money example as a released card, a wash ticket, and a scratch folder.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/records.h"

namespace doc_test {

// Fills only the fields the documents print; every other field keeps the value TGarageSettings
// gives it by default.
inline TGarageSettings Settings() {
    TGarageSettings s;
    s.workshop_name = "Morvek Auto Garage & Express Wash";
    s.tagline = "Engine, brakes, tyres and wash";
    s.address_line = "Mombasa Road Service Bay, P.O. Box 420, Nairobi, Kenya";
    s.phone_email = "+254 700 000 000 | desk@garage.test";
    s.kra_pin = "PIN: P000000000A | VAT & Workshop Service Register";
    s.paybill_till = "M-Pesa Paybill: 000000 | Buy Goods Till: 000000";
    s.vat_rate = 16;
    s.receipt_footer = "Safe Driving! Verify wheel nuts after 100 km.";
    s.brand_color = "#ea580c";
    s.sign1_title = "Lead Mechanic";
    s.sign2_title = "Service Advisor";
    s.sign3_title = "Workshop Manager";
    return s;
}

// Labour 1000, store part 2 x 450 (cost 300), custom parts 100, VAT 16 %,
// mechanic at 15 %: total 2000 with VAT 275.86.
inline TJobCardRecord MoneyExampleJob() {
    // The stored figures are consistent with one another: parts 2 x 450 + 100 = 1000, VAT included
    // 2000 x 16 / 116 = 275.86, commission 15 % of labour 1000 = 150, part cost 2 x 300 = 600,
    // gross profit 2000 - 600 - 150 = 1250.
    TJobCardRecord j;
    j.id = 1;
    j.job_no = "JOB-2025-0001";
    j.plate_no = "KDA 123A";
    j.make_model = "Toyota Axio";
    j.vehicle_class = "Saloon";
    j.owner_name = "Jane Wanjiku";
    j.owner_phone = "+254700000001";
    j.mileage_km = 45200;
    j.next_service_km = 50200;
    j.mechanic_id = 1;
    j.mechanic_name = "Peter Otieno";
    j.commission_pct = 15;
    j.mechanic_commission_kes = 150;
    j.part_id = 3;
    j.part_sku = "OF-001";
    j.part_name = "Oil Filter";
    j.part_qty = 2;
    j.part_unit_price_kes = 450;
    j.part_cost_kes = 600;
    j.custom_parts_kes = 100;
    j.parts_total_kes = 1000;
    j.labor_fee_kes = 1000;
    j.vat_rate = 16;
    j.vat_amount_kes = 275.86;
    j.total_kes = 2000;
    j.gross_profit_kes = 1250;
    j.diagnostic_notes = "Oil service | Filters replaced";
    j.status = "Released";
    j.payment_mode = "M-Pesa";
    j.payment_ref = "QK7X912";
    j.is_completed = true;
    j.created_at = "2025-03-14 09:30:00";
    j.completed_at = "2025-03-14 12:00:00";
    return j;
}

// VAT included 800 x 16 / 116 = 110.34, and commission 10 % of 800 = 80.
inline TWashTicketRecord WashTicket() {
    TWashTicketRecord t;
    t.id = 1;
    t.ticket_no = "WSH-2025-0001";
    t.plate_no = "KBZ 123";
    t.vehicle_class = "SUV";
    t.package_name = "Full Valet";
    t.attendant_name = "Mary Akinyi";
    t.commission_pct = 10;
    t.commission_kes = 80;
    t.price_kes = 800;
    t.vat_rate = 16;
    t.vat_amount_kes = 110.34;
    t.payment_mode = "Cash";
    t.created_at = "2025-03-14 10:05:00";
    return t;
}

// A fresh folder under /tmp, removed with the object.
class TScratchDir {
public:
    // mkdtemp overwrites the XXXXXX in place. If it fails, path_ stays empty, the destructor
    // removes nothing, and File() returns "/" + name.
    TScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvek-doc-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    // Uses the error_code overload so a failed removal cannot throw out of the destructor.
    ~TScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Binary mode keeps every "\r\n" as written, which SplitCrLf depends on.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits only on CRLF, so a lone "\n" stays inside its line. A trailing CRLF leaves a final empty
// string: "a\r\nb\r\n" gives {"a", "b", ""}.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find("\r\n", start);
        if (pos == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, pos - start));
        start = pos + 2;
    }
}

// Characters (UTF-8 code points), not bytes.
inline std::size_t Chars(const std::string& s) {
    // Counts every byte that is not a continuation byte (10xxxxxx), so the two bytes of "é" count
    // once and the four bytes of an emoji count once.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace doc_test
