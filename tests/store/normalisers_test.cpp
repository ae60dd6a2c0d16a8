// Pure value rules: canonical forms, classifiers, money rounding, formats.
#include <gtest/gtest.h>

#include <string>

#include "store/garage_db.h"

namespace {
struct TTextCase {
    std::string input;
    std::string expected;
};

TEST(Normalisers, Plate) {
    // Plates are upper-cased and stripped of spaces, dashes and slashes. One space goes where the
    // leading letters meet the first digit, and empty input stays empty.
    const TTextCase cases[] = {
        {"kda123a", "KDA 123A"},     {"KDA-123A", "KDA 123A"}, {"kda / 123a", "KDA 123A"},
        {"KBZ123", "KBZ 123"},       {"KMEA 123A", "KMEA 123A"}, {"GK  B--123", "GKB 123"},
        {"", ""},                    {" - kcx--9 ", "KCX 9"},
    };
    for (const auto& c : cases) EXPECT_EQ(TGarageDB::NormalisePlate(c.input), c.expected) << c.input;
}

TEST(Normalisers, Phone) {
    // Numbers written as 0, 254 or +254 followed by nine digits all become +254 and the nine
    // digits. Nine bare digits starting with 7 or 1 also gain the prefix. A foreign number, or
    // nine digits starting with 8, is only trimmed.
    const TTextCase cases[] = {
        {"0700 000 001", "+254700000001"},     {"254 700 000 001", "+254700000001"},
        {"+254-700-000-001", "+254700000001"}, {"700 000 001", "+254700000001"},
        {"0100 000 001", "+254100000001"},     {" 12345 ", "12345"},
        {"+1 202 555 0100", "+1 202 555 0100"}, {"0800 000 001", "+254800000001"},
        {"800 000 001", "800 000 001"},        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TGarageDB::NormalisePhone(c.input), c.expected) << c.input;
}

TEST(Normalisers, Code) {
    // With true, dashes and underscores inside the code survive and edge dashes are dropped, while
    // edge underscores stay. With false, both are removed. In every case spaces are removed and
    // letters upper-cased.
    EXPECT_EQ(TGarageDB::NormaliseCode("  abc-12_x  ", true), "ABC-12_X");
    EXPECT_EQ(TGarageDB::NormaliseCode("  abc-12_x  ", false), "ABC12X");
    EXPECT_EQ(TGarageDB::NormaliseCode("--ab--", true), "AB");
    EXPECT_EQ(TGarageDB::NormaliseCode("_ab_", true), "_AB_");
    EXPECT_EQ(TGarageDB::NormaliseCode("ws 01", true), "WS01");
    EXPECT_EQ(TGarageDB::NormaliseCode("qk7 x91-2", false), "QK7X912");
    EXPECT_EQ(TGarageDB::NormaliseCode("\xC3\xA9t\xC3\xA9", true), "T");  // non-ASCII dropped
}

TEST(Normalisers, TrimAndCase) {
    // Every byte at or below space is trimmed, control bytes such as 0x01 included.
    EXPECT_EQ(TGarageDB::Trim("\t\r\n x \x01"), "x");
    // UTF-8 bytes are above 127: kept whole, never cut or re-cased.
    EXPECT_EQ(TGarageDB::Trim(" \xE2\x82\xAC "), "\xE2\x82\xAC");
    EXPECT_EQ(TGarageDB::UpperAscii("a\xC3\xA9z"), "A\xC3\xA9Z");
    EXPECT_EQ(TGarageDB::LowerAscii("A\xC3\x89Z"), "a\xC3\x89z");
}

TEST(Normalisers, Classifiers) {
    using F = std::string (*)(const std::string&);
    struct TCase {
        F classify;
        std::string input, expected;
    };
    const TCase cases[] = {
        {TGarageDB::NormaliseVehicleClass, "Pick-up", "Saloon"},
        {TGarageDB::NormaliseVehicleClass, "Toyota Prado 4x4 pickup", "SUV"},
        {TGarageDB::NormaliseVehicleClass, "", "Saloon"},
        {TGarageDB::NormaliseVehicleClass, "Isuzu Canter", "Truck"},
        {TGarageDB::NormaliseVehicleClass, "boda boda", "Boda"},
        {TGarageDB::NormaliseVehicleClass, "Matatu", "Van"},
        {TGarageDB::NormaliseJobStatus, "In progress", "In Bay"},
        {TGarageDB::NormaliseJobStatus, "", "Diagnosing"},
        {TGarageDB::NormaliseJobStatus, "paid", "Released"},
        {TGarageDB::NormaliseJobStatus, "ready for pickup", "Ready"},
        {TGarageDB::NormalisePaymentMode, "M-PESA Paybill", "M-Pesa"},
        {TGarageDB::NormalisePaymentMode, "Invoice later", "Pending"},
        {TGarageDB::NormalisePaymentMode, "", "Cash"},
        {TGarageDB::NormalisePaymentMode, "Visa", "Card / Bank"},
        {TGarageDB::ClassifyPartCategory, "Engine Oil 5W30", "Oil"},
        {TGarageDB::ClassifyPartCategory, "Brake fluid", "Brakes"},
        {TGarageDB::ClassifyPartCategory, "", "General"},
        {TGarageDB::ClassifyPartCategory, "car wax", "Wash Supplies"},
        {TGarageDB::ClassifyPartCategory, "Shock absorber", "Suspension"},
    };
    for (const auto& c : cases) {
        const std::string out = c.classify(c.input);
        EXPECT_EQ(out, c.expected) << c.input;
        // Each classifier must map its own output to itself, so a stored canonical value survives
        // being normalised again.
        EXPECT_EQ(c.classify(out), out) << "not idempotent: " << out;
    }
}

TEST(Money, RoundMoneyTiesToEvenAndKeepsCents) {
    // Rounding is to cents with ties to even: 0.125 gives 0.12 and 0.375 gives 0.38. Large amounts
    // keep their cents.
    const std::pair<double, double> cases[] = {
        {0.125, 0.12}, {0.375, 0.38}, {250000.37, 250000.37}, {1234567.89, 1234567.89},
        {12.3456, 12.35}, {-5, -5},
    };
    for (auto [in, out] : cases) EXPECT_DOUBLE_EQ(TGarageDB::RoundMoney(in), out) << in;
}

TEST(Money, NormaliseVatRate) {
    // VAT is snapped to 0 or 16. 0.01 and -3 become 0, while 0.02 and 8 become 16.
    const std::pair<double, double> cases[] = {{0.01, 0}, {0.02, 16}, {8, 16}, {-3, 0}, {16, 16}};
    for (auto [in, out] : cases) EXPECT_EQ(TGarageDB::NormaliseVatRate(in), out) << in;
}

TEST(Formats, KesQuantityKm) {
    // 999.999 rounds to 1000.00 before the thousands separators go in. A negative amount puts the
    // minus before the KES prefix.
    EXPECT_EQ(TGarageDB::FormatKes(1234.5), "KES 1,234.50");
    EXPECT_EQ(TGarageDB::FormatKes(-250), "-KES 250.00");
    EXPECT_EQ(TGarageDB::FormatKes(0), "KES 0.00");
    EXPECT_EQ(TGarageDB::FormatKes(-0.004), "KES 0.00");
    EXPECT_EQ(TGarageDB::FormatKes(-0.0045), "-KES 0.00");
    EXPECT_EQ(TGarageDB::FormatKes(1000000), "KES 1,000,000.00");
    EXPECT_EQ(TGarageDB::FormatKes(999.999), "KES 1,000.00");
    // A quantity prints without decimals when it is whole within a small margin, as 2.0004 shows,
    // and with two decimals otherwise.
    EXPECT_EQ(TGarageDB::FormatQuantity(2), "2");
    EXPECT_EQ(TGarageDB::FormatQuantity(2.5), "2.50");
    EXPECT_EQ(TGarageDB::FormatQuantity(1500), "1,500");
    EXPECT_EQ(TGarageDB::FormatQuantity(-3), "-3");
    EXPECT_EQ(TGarageDB::FormatQuantity(2.0004), "2");
    EXPECT_EQ(TGarageDB::FormatKm(12345), "12,345 km");
    EXPECT_EQ(TGarageDB::FormatKm(0), "0 km");
    EXPECT_EQ(TGarageDB::FormatKm(123), "123 km");
}

TEST(Formats, AmountInWords) {
    // Cents are written as n/100 with no leading zero, so 10.05 gives 5/100. 1234.999 rounds to
    // 1235 before spelling, the sign is dropped, and 1234000000 is said as hundreds of millions.
    const std::pair<double, std::string> cases[] = {
        {0, "Kenya Shillings Zero Only"},
        {0.5, "Kenya Shillings Zero and 50/100 Only"},
        {21, "Kenya Shillings Twenty-One Only"},
        {1001, "Kenya Shillings One Thousand One Only"},
        {1200, "Kenya Shillings One Thousand Two Hundred Only"},
        {105, "Kenya Shillings One Hundred Five Only"},
        {2500000, "Kenya Shillings Two Million Five Hundred Thousand Only"},
        {1234.999, "Kenya Shillings One Thousand Two Hundred Thirty-Five Only"},
        {-100, "Kenya Shillings One Hundred Only"},
        {1234000000, "Kenya Shillings Twelve Hundred Thirty-Four Million Only"},
        {10.05, "Kenya Shillings Ten and 5/100 Only"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TGarageDB::AmountInWords(in), out) << in;
    // Out of range: any text, never a failure.
    EXPECT_FALSE(TGarageDB::AmountInWords(5e12).empty());
    EXPECT_FALSE(TGarageDB::AmountInWords(1e300).empty());
}
}  // namespace
