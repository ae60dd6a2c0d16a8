// 80 mm slips: 42 columns counted in characters, CR LF lines.
#include <gtest/gtest.h>

#include "documents/receipt_formatter.h"
#include "tests/documents/doc_fixtures.h"

using F = TReceiptFormatter;
using doc_test::Chars;

namespace {
// Each of these constants is one character in several bytes, so byte length and character width
// differ.
const std::string kEAcute = "\xC3\xA9";         // é
const std::string kCar = "\xF0\x9F\x9A\x97";    // 🚗

// A full-width slip row: label left, value right, 42 characters in all.
std::string Row(const std::string& label, const std::string& value) {
    // Label and value must total at most 42 characters, or the unsigned subtraction wraps and the
    // string constructor throws.
    return label + std::string(42 - Chars(label) - Chars(value), ' ') + value;
}
}

TEST(SlipLines, CenterLine) {
    // 41 characters get no padding, since (42 - 41) / 2 rounds to 0, and nothing is ever added on
    // the right.
    EXPECT_EQ(F::CenterLine(std::string(41, 'x')), std::string(41, 'x'));
    // Outer spaces are trimmed first, so 10 characters leave (42 - 10) / 2 = 16 spaces on the
    // left. Text over 42 characters is cut to 42.
    EXPECT_EQ(F::CenterLine("  0123456789  "), std::string(16, ' ') + "0123456789");
    EXPECT_EQ(F::CenterLine(std::string(50, 'y')), std::string(42, 'y'));
    // 10 characters in 14 bytes still centre on 16 spaces.
    EXPECT_EQ(F::CenterLine("Caf" + kEAcute + " " + kCar + "abcd"),
              std::string(16, ' ') + "Caf" + kEAcute + " " + kCar + "abcd");
}

TEST(SlipLines, TwoColumnLine) {
    struct Case { std::string label, value, expected; };
    const std::string name30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
    // The value keeps at most 22 characters (6 + 14 + 22 = 42), and a long label is cut to 19 to
    // leave one space: 19 + 1 + 22. An empty value still pads the label out to 42.
    const Case cases[] = {
        {"Owner:", name30, "Owner:" + std::string(14, ' ') + name30.substr(0, 22)},
        {std::string(45, 'L'), std::string(22, 'V'), std::string(19, 'L') + " " + std::string(22, 'V')},
        {"Status:", "", "Status:" + std::string(35, ' ')},
        {"Odometer:", "1 km", "Odometer:" + std::string(29, ' ') + "1 km"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(F::TwoColumnLine(c.label, c.value), c.expected) << c.label;
        EXPECT_EQ(Chars(F::TwoColumnLine(c.label, c.value)), 42u);
    }
}

TEST(SlipLines, MultibyteValuesStayAligned) {
    // 30 characters of which several are multi-byte: kept to 22 characters,
    // never cut inside one, and the line is still 42 characters wide.
    std::string name;
    // Ten groups of A, e-acute and the car: 30 characters in 70 bytes.
    for (int i = 0; i < 10; ++i) name += "A" + kEAcute + kCar;
    const std::string line = F::TwoColumnLine("Owner:", name);
    EXPECT_EQ(Chars(line), 42u);
    std::string expectedValue;
    // 22 characters is seven whole groups (21) plus one A, so the cut falls between characters.
    for (int i = 0; i < 7; ++i) expectedValue += "A" + kEAcute + kCar;
    expectedValue += "A";
    EXPECT_EQ(line, "Owner:" + std::string(14, ' ') + expectedValue);

    const std::string shortLine = F::TwoColumnLine("Owner:", "Ren" + kEAcute + "e " + kCar);
    EXPECT_EQ(Chars(shortLine), 42u);
    // The short value is right-aligned, and its last four bytes must be the whole car symbol.
    EXPECT_EQ(shortLine.substr(shortLine.size() - kCar.size()), kCar);
}

TEST(SlipLines, WrapLines) {
    std::vector<std::string> lines;
    // Spaces every 10th character: break at the last space at or before 42.
    std::string text;
    // The space at index 39 is the last one within 42, so each full line holds four words and the
    // trailing space is dropped: 4 + 4 + 2 words.
    for (int i = 0; i < 10; ++i) text += "abcdefghi ";
    F::WrapLines(lines, text, false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "abcdefghi abcdefghi abcdefghi abcdefghi");
    EXPECT_EQ(lines[2], "abcdefghi abcdefghi");

    lines.clear();
    // With no spaces, the text is cut hard at 42, giving 42 + 42 + 16 = 100.
    F::WrapLines(lines, std::string(100, 'w'), false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 42u);
    EXPECT_EQ(lines[1].size(), 42u);
    EXPECT_EQ(lines[2].size(), 16u);

    lines.clear();
    std::string accents;
    for (int i = 0; i < 50; ++i) accents += kEAcute;
    // With centring on, 50 two-byte characters give a full line of 42 and a remainder of 8, padded
    // by (42 - 8) / 2 = 17.
    F::WrapLines(lines, accents, true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Chars(lines[0]), 42u);
    EXPECT_EQ(lines[1], std::string(17, ' ') + accents.substr(0, 8 * kEAcute.size()));

    lines.clear();
    // Whitespace alone produces no line, not a blank one.
    F::WrapLines(lines, "   ", true);
    EXPECT_TRUE(lines.empty());
}

TEST(JobSlipText, LayoutWithMultibyteOwner) {
    auto job = doc_test::MoneyExampleJob();
    job.owner_name = "Ren" + kEAcute + "e Mw" + kEAcute + "ndwa " + kCar;
    job.diagnostic_notes = "Brakes\x1b" "p\x00\x19 bled\nand tested";
    const std::string text = F::JobSlipText(job, doc_test::Settings());
    EXPECT_EQ(text.find('\x1b'), std::string::npos);  // no printer commands from data
    // The last character is a full stop, so no CR LF follows the final line.
    EXPECT_EQ(text.back(), '.');
    const auto lines = doc_test::SplitCrLf(text);
    for (const auto& line : lines) {
        EXPECT_LE(Chars(line), 42u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    auto at = [&](const std::string& prefix) {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return l;
        return std::string();
    };
    EXPECT_EQ(Chars(at("Owner:")), 42u);
    // The name is 15 characters in more bytes than that, and padding is counted in characters: 6 +
    // 21 + 15 = 42.
    EXPECT_EQ(at("Owner:"), "Owner:" + std::string(21, ' ') + job.owner_name);
    EXPECT_EQ(at("Date/Time:"), Row("Date/Time:", "2025-03-14 09:30"));
    EXPECT_EQ(at("Next Service:"), Row("Next Service:", "50,200 km"));
    EXPECT_EQ(at("Payment Ref:"), Row("Payment Ref:", "QK7X912"));
    EXPECT_EQ(at("WORK:").substr(0, 13), "WORK: Brakes ");
    EXPECT_EQ(lines[0], F::CenterLine("MORVEK AUTO GARAGE & EXPRESS WASH"));
    const auto thick = std::find(lines.begin(), lines.end(), std::string(42, '='));
    ASSERT_NE(thick, lines.end());
    // The 33-character title is centred with (42 - 33) / 2 = 4 spaces, rounding down.
    EXPECT_EQ(*(thick + 1), std::string(4, ' ') + "GARAGE TAX INVOICE & GATE RELEASE");
}

TEST(JobSlipText, LabourOnlyCard) {
    auto job = doc_test::MoneyExampleJob();
    // Zeroing or blanking these fields drops the part, extra parts, VAT, next service, payment
    // reference and work lines, as the checks below confirm.
    job.part_id = 0;
    job.custom_parts_kes = 0;
    job.vat_amount_kes = 0;
    job.next_service_km = 0;
    // An open card is titled WORKSHOP JOB CARD instead of the tax invoice heading.
    job.is_completed = false;
    job.status = "Ready";
    job.payment_ref = "";
    job.diagnostic_notes = " ";
    const std::string text = F::JobSlipText(job, doc_test::Settings());
    EXPECT_EQ(text.find("Oil Filter"), std::string::npos);
    EXPECT_EQ(text.find("Additional Parts:"), std::string::npos);
    EXPECT_EQ(text.find("VAT 16%"), std::string::npos);
    EXPECT_EQ(text.find("Next Service:"), std::string::npos);
    EXPECT_EQ(text.find("Payment Ref:"), std::string::npos);
    EXPECT_EQ(text.find("WORK:"), std::string::npos);
    EXPECT_NE(text.find("Workshop Labor:"), std::string::npos);
    EXPECT_NE(text.find("\r\n" + F::CenterLine("WORKSHOP JOB CARD") + "\r\n"), std::string::npos);
    // The status is upper-cased and right-aligned: 7 + 30 + 5 = 42.
    EXPECT_NE(text.find("Status:" + std::string(30, ' ') + "READY"), std::string::npos);
    // Exactly one charge row between the thin rule after the details and the total's rule.
    const auto lines = doc_test::SplitCrLf(text);
    const auto status = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.rfind("Status:", 0) == 0; });
    ASSERT_NE(status, lines.end());
    // At least four lines from Status onward, so the three lines after it can be read.
    ASSERT_GE(lines.end() - status, 4);
    EXPECT_EQ(*(status + 1), std::string(42, '-'));
    EXPECT_EQ(*(status + 2), Row("Workshop Labor:", "KES 1,000.00"));
    EXPECT_EQ(*(status + 3), std::string(42, '='));
}

TEST(JobSlipText, OnlyTheLastLineIsRightTrimmed) {
    auto job = doc_test::MoneyExampleJob();
    job.payment_mode = "";
    job.payment_ref = "";
    job.diagnostic_notes = "";
    auto s = doc_test::Settings();
    s.paybill_till = " ";
    s.receipt_footer = "";
    const std::string text = F::JobSlipText(job, s);
    // An empty value keeps its padding inside the receipt...
    EXPECT_NE(text.find("\r\nPayment Mode:" + std::string(29, ' ') + "\r\n"), std::string::npos);
    // ...and the text ends on the thin rule, with no line break after it.
    EXPECT_EQ(text.substr(text.size() - 44), "\r\n" + std::string(42, '-'));

    auto t = doc_test::WashTicket();
    t.attendant_name = "";
    const std::string wash = F::WashSlipText(t, s);
    EXPECT_NE(wash.find("\r\nAttendant:" + std::string(32, ' ') + "\r\n"), std::string::npos);
    // The wash slip ends on its centred thanks: CR LF, then (42 - 30) / 2 = 6 spaces, then 30
    // characters, 38 bytes with nothing after.
    EXPECT_EQ(wash.substr(wash.size() - 38), "\r\n" + std::string(6, ' ') + "Thank you for washing with us!");
}

TEST(WashSlipText, Layout) {
    auto t = doc_test::WashTicket();
    t.payment_ref = "QA1";
    // Setting a reference makes the Payment Ref row appear.
    const auto lines = doc_test::SplitCrLf(F::WashSlipText(t, doc_test::Settings()));
    const std::vector<std::string> tail = {
        Row("Attendant:", "Mary Akinyi"),
        std::string(42, '-'),
        Row("VAT 16% Included:", "KES 110.34"),
        std::string(42, '='),
        Row("AMOUNT PAID:", "KES 800.00"),
        std::string(42, '='),
        Row("Payment Mode:", "Cash"),
        Row("Payment Ref:", "QA1"),
        std::string(42, '-'),
        std::string(6, ' ') + "Thank you for washing with us!",
        // 47 characters: broken at the last space within 42, each piece centred.
        " M-Pesa Paybill: 000000 | Buy Goods Till:",
        std::string(18, ' ') + "000000",
    };
    ASSERT_GE(lines.size(), tail.size());
    // Only the last twelve lines are compared. The 40-character first piece of the paybill line
    // gets (42 - 40) / 2 = 1 space, and the 6-character rest gets 18.
    EXPECT_EQ(std::vector<std::string>(lines.end() - tail.size(), lines.end()), tail);
    EXPECT_NE(std::find(lines.begin(), lines.end(), F::CenterLine("CAR WASH & DETAILING TICKET")),
              lines.end());
}

TEST(PickupMessage, StatesAndFallbacks) {
    const auto s = doc_test::Settings();
    auto job = doc_test::MoneyExampleJob();
    // A whitespace-only owner falls back to Valued Client, a next service of 0 drops that
    // sentence, and an open card shows its status in brackets.
    job.owner_name = "   ";
    job.next_service_km = 0;
    job.labor_fee_kes = 500;
    job.is_completed = false;
    job.status = "Diagnosing";
    const std::string msg = F::PickupMessage(job, s);
    EXPECT_EQ(msg.rfind("Hello Valued Client, ", 0), 0u);
    EXPECT_NE(msg.find("JOB-2025-0001 is currently in workshop (Diagnosing) at"), std::string::npos);
    EXPECT_NE(msg.find("Labor: KES 500.00). Payment: M-Pesa"), std::string::npos);
    job.status = "Ready";
    EXPECT_NE(F::PickupMessage(job, s).find(" is READY for pickup at "), std::string::npos);
    // A % in the name is printed as it is.
    job.owner_name = "100% Motors";
    EXPECT_EQ(F::PickupMessage(job, s).rfind("Hello 100% Motors, ", 0), 0u);
    // A released card reads as released whatever its status text says.
    for (const char* status : {"Ready", "Diagnosing", ""}) {
        job.status = status;
        job.is_completed = true;
        EXPECT_NE(F::PickupMessage(job, s).find("JOB-2025-0001 has been completed and released at "),
                  std::string::npos) << status;
    }
}
