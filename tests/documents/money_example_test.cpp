// The worked example (labour 1000, part 2 x 450, custom 100, VAT 16 %)
// must read the same on the invoice, the slip and the pickup message.
#include <gtest/gtest.h>

#include "documents/receipt_formatter.h"
#include "tests/documents/doc_fixtures.h"

using F = TReceiptFormatter;

TEST(MoneyExample, InvoiceSlipAndMessageAgree) {
    const auto job = doc_test::MoneyExampleJob();
    const auto s = doc_test::Settings();

    const std::string html = F::JobCardHtml(job, s);
    EXPECT_NE(html.find("<div style=\"font-size:22px;font-weight:900\">KES 2,000.00</div>"),
              std::string::npos);
    EXPECT_NE(html.find("TOTAL INVOICE (KES)"), std::string::npos);
    // VAT is taken out of the total, not added on top: 2,000 / 1.16 = 1,724.14 ex-VAT, and 2,000 -
    // 1,724.14 = 275.86 VAT. The slip below shows the same VAT figure.
    EXPECT_NE(html.find("<strong>Sub-Total (Ex-VAT):</strong> KES 1,724.14<br>"
                        "<strong>VAT (16% Included):</strong> KES 275.86"),
              std::string::npos);
    EXPECT_NE(html.find(">Kenya Shillings Two Thousand Only<"), std::string::npos);
    // Parts here is the part line plus the custom amount (900 + 100), not the part line alone.
    EXPECT_NE(html.find("Parts KES 1,000.00 | Labor KES 1,000.00"), std::string::npos);
    EXPECT_NE(html.find("M-Pesa (Ref: QK7X912)"), std::string::npos);
    // Line items: part 2 x 450 = 900, misc 100, labour 1000.
    EXPECT_NE(html.find("<td class=\"jr-num\">2</td><td class=\"jr-num\">KES 450.00</td>"
                        "<td class=\"jr-num\"><strong>KES 900.00</strong></td>"),
              std::string::npos);
    EXPECT_NE(html.find("<code>MISC-PARTS</code>"), std::string::npos);
    EXPECT_NE(html.find("<code>LABOR</code>"), std::string::npos);

    const auto lines = doc_test::SplitCrLf(F::JobSlipText(job, s));
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("2x Oil Filter                   KES 900.00"));
    EXPECT_TRUE(has("Additional Parts:               KES 100.00"));
    EXPECT_TRUE(has("Workshop Labor:               KES 1,000.00"));
    EXPECT_TRUE(has("VAT 16% Included:               KES 275.86"));
    EXPECT_TRUE(has("TOTAL DUE (KES):              KES 2,000.00"));
    // Every slip line must stay within 42 characters, counted with doc_test::Chars rather than in
    // bytes.
    for (const auto& line : lines) EXPECT_LE(doc_test::Chars(line), 42u) << line;

    // The message is compared whole. The wording, the thousands separator in 50,200 km and the
    // payment details taken from the settings must all match exactly.
    EXPECT_EQ(F::PickupMessage(job, s),
              "Hello Jane Wanjiku, your vehicle KDA 123A (Toyota Axio) under Job Card "
              "JOB-2025-0001 has been completed and released at Morvek Auto Garage & Express "
              "Wash. Total Invoice: KES 2,000.00 (Parts: KES 1,000.00, Labor: KES 1,000.00). "
              "Next service due at 50,200 km. Payment: M-Pesa Paybill: 000000 | Buy Goods Till: "
              "000000. Thank you!");
}
