// Display formats for documents and reports. Separators are fixed ("," and
// "."), never taken from the locale.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "store/garage_db.h"

namespace {
// Digits of a non-negative value with `decimals` places and "," between
// groups of three integer digits ("#,##0" / "#,##0.00").
std::string GroupedNumber(double value, int decimals) {
    char buf[64];
    // Infinities and values of 1e18 or more print as 1e18 and NaN as 0, which keeps the text well
    // within the 64-byte buffer.
    if (!std::isfinite(value) || value >= 1e18) value = std::isnan(value) ? 0 : 1e18;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string digits(buf);
    const size_t point = digits.find('.');
    std::string intPart = digits.substr(0, point);
    std::string out;
    const size_t n = intPart.size();
    for (size_t i = 0; i < n; ++i) {
        out.push_back(intPart[i]);
        // left counts the integer digits still to come; a comma follows each digit that leaves a
        // multiple of three, so 1234567 gives 1,234,567.
        const size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    if (point != std::string::npos) out += digits.substr(point);
    return out;
}

// True when no digit 1 to 9 appears, as in "0.00", so -0.001 shown with two decimals carries no
// minus sign.
bool AllZero(const std::string& text) {
    for (char c : text)
        if (c >= '1' && c <= '9') return false;
    return true;
}

std::string SignedGrouped(double value, int decimals) {
    std::string body = GroupedNumber(std::fabs(value), decimals);
    // No "-0": a value that shows as zero carries no sign.
    return (value < 0 && !AllZero(body)) ? "-" + body : body;
}

const char* const kUnits[] = {"",        "One",     "Two",       "Three",    "Four",
                              "Five",    "Six",     "Seven",     "Eight",    "Nine",
                              "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                              "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char* const kTens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                             "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// Below-a-thousand rule; hundreds above nineteen are spelled by the same rule
// so very large counts still give words instead of failing.
std::string Words(std::uint64_t n) {
    std::string out;
    if (n >= 100) {
        // Hundreds are spelled recursively: 342 gives "Three" plus " Hundred", then " Forty-Two"
        // for the remaining 42. Zero yields an empty string.
        out = Words(n / 100) + " Hundred";
        n %= 100;
        if (n > 0) out += " ";
    }
    if (n >= 20) {
        out += kTens[n / 10];
        if (n % 10 > 0) out += std::string("-") + kUnits[n % 10];
    } else if (n > 0) {
        out += kUnits[n];
    }
    return out;
}
}  // namespace

std::string TGarageDB::FormatKes(double amount) {
    // The threshold keeps amounts that show as 0.00, such as -0.003, from printing as "-KES 0.00".
    const char* prefix = amount < -0.004 ? "-KES " : "KES ";
    return prefix + GroupedNumber(std::fabs(amount), 2);
}

std::string TGarageDB::FormatQuantity(double quantity) {
    // Values within 0.001 of a whole number show no decimals: 3.0004 shows as 3, while 2.5 shows
    // as 2.50.
    const bool fractional = std::fabs(quantity - std::nearbyint(quantity)) >= 0.001;
    return SignedGrouped(quantity, fractional ? 2 : 0);
}

std::string TGarageDB::FormatKm(int km) {
    return SignedGrouped(static_cast<double>(km), 0) + " km";
}

std::string TGarageDB::AmountInWords(double amount) {
    double v = std::fabs(amount);
    if (!std::isfinite(v)) v = 0;
    if (v > 9e15) v = 9e15;  // beyond any supported amount; keep the arithmetic exact
    // The 0.0001 nudge stops a value stored just below a whole number, such as 4.99999999, from
    // truncating to 4.
    std::uint64_t whole = static_cast<std::uint64_t>(v + 0.0001);
    double cents = std::nearbyint((v - static_cast<double>(whole)) * 100.0);
    // Fractions of 0.995 or more round to 100 cents and carry over: 7.996 gives whole 8 and no
    // cents.
    if (cents == 100.0) {
        ++whole;
        cents = 0;
    }
    std::string words;
    if (whole == 0) {
        words = "Zero";
    } else {
        auto add = [&](const std::string& group) {
            if (group.empty()) return;
            if (!words.empty()) words += " ";
            words += group;
        };
        // Each group is spelled by the below-a-thousand rule: 2,500,000 gives "Two Million Five
        // Hundred Thousand". Empty groups are skipped by add.
        const std::uint64_t millions = whole / 1000000;
        const std::uint64_t thousands = (whole / 1000) % 1000;
        const std::uint64_t units = whole % 1000;
        if (millions > 0) add(Words(millions) + " Million");
        if (thousands > 0) add(Words(thousands) + " Thousand");
        if (units > 0) add(Words(units));
    }
    // With cents, 12.50 gives "Kenya Shillings Twelve and 50/100 Only".
    if (cents < 1) return "Kenya Shillings " + words + " Only";
    return "Kenya Shillings " + words + " and " + std::to_string(static_cast<int>(cents)) +
           "/100 Only";
}
