// Canonical forms of typed values: plates, phones, codes, and the keyword
// classifiers that map free text onto the closed vocabularies.
#include <cmath>
#include <initializer_list>

#include "store/garage_db.h"

namespace {
// ASCII-only tests and case mapping; every other byte, including UTF-8 bytes, fails the tests and
// passes through the mappings unchanged.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// One vocabulary entry: any listed keyword found in the text selects result.
struct TKeywordRow {
    std::initializer_list<const char*> keywords;
    const char* result;
};

// First row with a keyword contained in the trimmed, lower-cased text wins.
std::string Classify(const std::string& text, std::initializer_list<TKeywordRow> rows,
                     const char* fallback) {
    // Keywords are matched as substrings, so row order is the priority: "oil filter" gives
    // "Filters" because that row comes before "Oil".
    const std::string low = TGarageDB::LowerAscii(TGarageDB::Trim(text));
    for (const TKeywordRow& row : rows)
        for (const char* keyword : row.keywords)
            if (low.find(keyword) != std::string::npos) return row.result;
    return fallback;
}
}  // namespace

std::string TGarageDB::Trim(const std::string& text) {
    // Bytes of 32 or below only; UTF-8 continuation bytes are >= 0x80 and stay.
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    // Text made only of bytes 32 or below trims to an empty string.
    return text.substr(begin, end - begin);
}

std::string TGarageDB::UpperAscii(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = ToUpper(c);
    return out;
}

std::string TGarageDB::LowerAscii(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = ToLower(c);
    return out;
}

// Keeps digits and upper-cased ASCII letters, plus '-' and '_' when allowed, and drops all else.
// It then strips dashes, but not underscores, from both ends: " -ab c-12- " gives "ABC-12".
std::string TGarageDB::NormaliseCode(const std::string& text, bool allowDashUnderscore) {
    std::string out;
    for (char raw : text) {
        const char c = ToUpper(raw);
        if (IsDigit(c) || IsUpper(c) || (allowDashUnderscore && (c == '-' || c == '_')))
            out.push_back(c);
    }
    size_t begin = 0, end = out.size();
    while (begin < end && out[begin] == '-') ++begin;
    while (end > begin && out[end - 1] == '-') --end;
    return out.substr(begin, end - begin);
}

// compact keeps letters and digits only. spaced also turns each run of spaces or dashes after the
// first kept character into one space; other symbols vanish without a gap.
std::string TGarageDB::NormalisePlate(const std::string& text) {
    std::string compact, spaced;
    for (char raw : text) {
        const char c = ToUpper(raw);
        if (IsUpper(c) || IsDigit(c)) {
            compact.push_back(c);
            spaced.push_back(c);
        } else if ((c == ' ' || c == '-') && !spaced.empty() && spaced.back() != ' ') {
            spaced.push_back(' ');
        }
    }
    // A separator at the very end leaves a trailing space, which is removed here.
    spaced = Trim(spaced);
    auto letters = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (!IsUpper(compact[i])) return false;
        return true;
    };
    auto digits = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (!IsDigit(compact[i])) return false;
        return true;
    };
    // Three letters, three digits and an optional letter get one space after the letters:
    // "kaa-123a" gives "KAA 123A". "kmf 12x" fails the digit test and falls back to "KMF 12X".
    if (compact.size() == 7 && letters(0, 3) && digits(3, 6) && letters(6, 7))
        return compact.substr(0, 3) + " " + compact.substr(3);
    if (compact.size() == 6 && letters(0, 3) && digits(3, 6))
        return compact.substr(0, 3) + " " + compact.substr(3);
    return spaced;
}

std::string TGarageDB::NormalisePhone(const std::string& text) {
    std::string d;
    for (char c : text)
        if (IsDigit(c)) d.push_back(c);
    // Three digit shapes become +254 form: "0712 345 678", "254712345678" and "712345678" all give
    // "+254712345678". Anything else is returned trimmed with its non-digits intact.
    if (d.size() == 10 && d[0] == '0') return "+254" + d.substr(1);
    if (d.size() == 12 && d.compare(0, 3, "254") == 0) return "+" + d;
    if (d.size() == 9 && (d[0] == '7' || d[0] == '1')) return "+254" + d;
    return Trim(text);
}

// Text matching no row, including empty text, falls back to "General".
std::string TGarageDB::ClassifyPartCategory(const std::string& text) {
    return Classify(text,
                    {{{"filter"}, "Filters"},
                     {{"brake"}, "Brakes"},
                     {{"oil", "lub", "fluid"}, "Oil"},
                     {{"tyre", "tire", "wheel"}, "Tyres"},
                     {{"elec", "batt", "spark"}, "Electrical"},
                     {{"susp", "shock"}, "Suspension"},
                     {{"wash", "wax", "foam"}, "Wash Supplies"}},
                    "General");
}

// Rows are tried in order, so "work done" is "Ready" ("done") and not "In Bay" ("work").
std::string TGarageDB::NormaliseJobStatus(const std::string& text) {
    return Classify(text,
                    {{{"releas", "complet", "paid", "closed"}, "Released"},
                     {{"ready", "pickup", "done"}, "Ready"},
                     {{"bay", "repair", "progress", "work"}, "In Bay"}},
                    "Diagnosing");
}

// Unmatched text, including empty text, falls back to "Saloon"; "motorbike" matches "motor" and
// gives "Boda".
std::string TGarageDB::NormaliseVehicleClass(const std::string& text) {
    return Classify(text,
                    {{{"suv", "4x4", "prado"}, "SUV"},
                     {{"truck", "lorry", "pickup", "canter"}, "Truck"},
                     {{"boda", "bike", "motor"}, "Boda"},
                     {{"van", "matatu", "bus"}, "Van"}},
                    "Saloon");
}

// The card row comes before the pending row, so "credit card" gives "Card / Bank"; "invoice" gives
// "Pending" through "inv".
std::string TGarageDB::NormalisePaymentMode(const std::string& text) {
    return Classify(text,
                    {{{"mpesa", "m-pesa", "till", "paybill"}, "M-Pesa"},
                     {{"card", "visa", "bank", "eft"}, "Card / Bank"},
                     {{"pend", "credit", "inv"}, "Pending"}},
                    "Cash");
}

double TGarageDB::RoundMoney(double amount) {
    // nearbyint honours the default rounding mode: ties to even.
    return std::nearbyint(amount * 100.0) / 100.0;
}

// Any rate above 0.01 becomes 16 and everything else, negatives included, becomes 0, so 8 becomes
// 16.
double TGarageDB::NormaliseVatRate(double rate) { return rate > 0.01 ? 16.0 : 0.0; }
