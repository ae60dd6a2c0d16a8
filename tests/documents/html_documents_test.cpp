// Job card and wash ticket documents: escaping, colours, art and wording.
#include <gtest/gtest.h>

#include <regex>

#include "documents/receipt_formatter.h"
#include "tests/documents/doc_fixtures.h"

using F = TReceiptFormatter;

namespace {
// Resumes one byte past each hit, so overlapping occurrences are all counted.
std::size_t Count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}
// Rotation angles of the arc characters of a stamp, in document order.
std::vector<std::string> Angles(const std::string& svg, const char* y) {
    std::vector<std::string> out;
    // Captures the angle of each text element placed at height y and rotated about the stamp
    // centre (75, 75). Passing 26.2 selects the top arc and 130.8 the bottom arc.
    const std::regex re(std::string("y=\"") + y + "\" text-anchor=\"middle\" transform=\"rotate\\(([-0-9.]+) 75 75\\)\"");
    for (std::sregex_iterator it(svg.begin(), svg.end(), re), end; it != end; ++it)
        out.push_back((*it)[1]);
    return out;
}
}  // namespace

// Only &, <, > and the double quote are replaced; the apostrophe passes through unchanged. Text
// that is already escaped is escaped again.
TEST(EscapeHtml, ReplacesTheFourCharacters) {
    EXPECT_EQ(F::EscapeHtml("<script>alert(\"x\")</script> & 'y'"),
              "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; 'y'");
    EXPECT_EQ(F::EscapeHtml("&amp;"), "&amp;amp;");
}

// Hostile values go into settings used by both documents and into job fields. No raw script or
// event attribute may survive, and exactly one </style> may appear, so the brand colour cannot
// close the style block.
TEST(JobCardHtml, HostileValuesAreEscapedEverywhere) {
    auto s = doc_test::Settings();
    s.workshop_name = "Mike's <b>Garage</b> & \"Wash\"";
    s.brand_color = "red</style><script>x()</script>";
    s.logo_data_uri = "data:image/png;base64,AAA\" onerror=\"alert(1)";
    auto job = doc_test::MoneyExampleJob();
    job.owner_name = "<script>alert(1)</script>";
    job.make_model = "Probox \"GL\" & <i>";
    job.diagnostic_notes = "<img src=x onerror=alert(2)>";
    job.payment_ref = "<ref>";
    job.job_no = "<JOB>";
    for (const std::string& html : {F::JobCardHtml(job, s), F::WashTicketHtml(doc_test::WashTicket(), s)}) {
        EXPECT_EQ(html.find("<script"), std::string::npos);
        EXPECT_EQ(html.find("<img src=x"), std::string::npos);
        EXPECT_EQ(html.find("onerror=\"alert"), std::string::npos);
        EXPECT_EQ(html.find("</style><script"), std::string::npos);
        EXPECT_NE(html.find("Mike's &lt;b&gt;Garage&lt;/b&gt; &amp; &quot;Wash&quot;"),
                  std::string::npos);
        EXPECT_EQ(Count(html, "</style>"), 1u);
    }
    const std::string html = F::JobCardHtml(job, s);
    EXPECT_NE(html.find("Probox &quot;GL&quot; &amp; &lt;i&gt;"), std::string::npos);
    EXPECT_NE(html.find("&lt;JOB&gt;"), std::string::npos);
    // Upper-cased name on the stamp: "<" escaped as a single arc character.
    EXPECT_NE(html.find(">&lt;</text>"), std::string::npos);
    EXPECT_NE(html.find(">&amp;</text>"), std::string::npos);
}

// A released card and an open card are built from the same fixture. Setting next_service_km to 0
// must print "Not Set" rather than a distance.
TEST(JobCardHtml, OpenAndReleasedWording) {
    const auto s = doc_test::Settings();
    auto job = doc_test::MoneyExampleJob();
    const std::string released = F::JobCardHtml(job, s);
    EXPECT_NE(released.find("<span class=\"jr-badge\">GARAGE TAX INVOICE &amp; GATE RELEASE</span>"),
              std::string::npos);
    EXPECT_NE(released.find("AUTHORIZED FOR EXIT"), std::string::npos);
    EXPECT_NE(released.find(">PAID &amp; RELEASED</text>"), std::string::npos);

    job.is_completed = false;
    job.status = "In Bay";
    job.next_service_km = 0;
    const std::string open = F::JobCardHtml(job, s);
    EXPECT_NE(open.find("WORKSHOP JOB CARD (IN BAY)"), std::string::npos);
    EXPECT_NE(open.find("IN WORKSHOP BAY"), std::string::npos);
    EXPECT_NE(open.find(">IN BAY</text>"), std::string::npos);
    EXPECT_NE(open.find("Not Set"), std::string::npos);
    EXPECT_EQ(open.find("AUTHORIZED FOR EXIT"), std::string::npos);
}

// With no part and no custom parts, the labour row is the only item row left, and it is printed
// even at 0. With a 0 % VAT rate, the sub-total equals the 500 total and the VAT is 0.00.
TEST(JobCardHtml, LaborRowAlwaysAndVatOff) {
    auto job = doc_test::MoneyExampleJob();
    job.part_id = 0;
    job.custom_parts_kes = 0;
    job.labor_fee_kes = 0;
    job.vat_rate = 0;
    job.vat_amount_kes = 0;
    job.total_kes = 500;
    const std::string html = F::JobCardHtml(job, doc_test::Settings());
    EXPECT_EQ(Count(html, "<tr><td><code>"), 1u);
    EXPECT_NE(html.find("<code>LABOR</code>"), std::string::npos);
    EXPECT_NE(html.find("<strong>KES 0.00</strong>"), std::string::npos);
    EXPECT_NE(html.find("Sub-Total (Ex-VAT):</strong> KES 500.00<br><strong>VAT (0% Included):</strong> KES 0.00"),
              std::string::npos);
}

// A colour or logo that is only whitespace counts as unset, so the default colour and the drawn
// emblem are used. The emblem is drawn at the requested 58 px over a 72-unit viewBox, and an empty
// stamp status reads RELEASED. Once a logo is set, it replaces the emblem in both documents.
TEST(Crest, LogoOrDrawnEmblemWithBrandColour) {
    auto s = doc_test::Settings();
    s.brand_color = "   ";
    s.logo_data_uri = "  ";
    const std::string drawn = F::CrestHtml(s, 58);
    EXPECT_NE(drawn.find("<stop offset=\"0%\" stop-color=\"#ea580c\"/>"), std::string::npos);
    EXPECT_NE(drawn.find("width=\"58\" height=\"58\" viewBox=\"0 0 72 72\""), std::string::npos);
    EXPECT_NE(F::StampSvg(s, "2025-03-14", "").find("stroke=\"#ea580c\""), std::string::npos);
    EXPECT_NE(F::StampSvg(s, "2025-03-14", "").find(">RELEASED</text>"), std::string::npos);

    s.logo_data_uri = "data:image/png;base64,iVBOR";
    for (const std::string& html : {F::JobCardHtml(doc_test::MoneyExampleJob(), s),
                                    F::WashTicketHtml(doc_test::WashTicket(), s)}) {
        EXPECT_NE(html.find("<img src=\"data:image/png;base64,iVBOR\" alt=\"Workshop Crest\""),
                  std::string::npos);
        EXPECT_EQ(html.find("garCrest"), std::string::npos);
    }
}

// The characters are spread evenly about 0 degrees. The step is 196 / (n - 1), capped at 7.2, and
// angles are printed with two decimals. A single character sits at 0.00.
TEST(StampSvg, ArcGeometry) {
    auto s = doc_test::Settings();
    struct Case { std::string name; std::size_t drawn; std::string first, last; };
    const Case cases[] = {
        {"M", 1, "0.00", "0.00"},
        // 30 characters: step 196/29, span 196 degrees.
        {std::string(30, 'A'), 30, "-98.00", "98.00"},
        // 20 characters: the 7.2 cap, span 136.8.
        {std::string(20, 'B'), 20, "-68.40", "68.40"},
        // 40 characters cut to 34 at the 196/33 step.
        {std::string(40, 'C'), 34, "-98.00", "98.00"},
        // Cut to 34 ending in a space, trimmed again to 33: step 196/32.
        {std::string(33, 'D') + " EEEEEE", 33, "-98.00", "98.00"},
    };
    for (const Case& c : cases) {
        s.workshop_name = c.name;
        const auto top = Angles(F::StampSvg(s, "2025-03-14 08:00:00", "x"), "26.2");
        ASSERT_EQ(top.size(), c.drawn) << c.name;
        EXPECT_EQ(top.front(), c.first) << c.name;
        EXPECT_EQ(top.back(), c.last) << c.name;
    }
    // Bottom arc: "AUTO & WASH * 2025-03-14" is 24 characters at the 5.4 cap,
    // spaces drawn as nothing, the asterisk as a bullet.
    const std::string svg = F::StampSvg(s, "2025-03-14 08:00:00", "paid");
    // The bottom arc is laid out over all 24 positions: 23 x 5.4 = 124.2, so it runs from +62.10
    // down to -62.10, the opposite direction to the top arc.
    const auto bottom = Angles(svg, "130.8");
    EXPECT_EQ(bottom.size(), 20u);
    EXPECT_EQ(bottom.front(), "62.10");
    EXPECT_EQ(bottom.back(), "-62.10");
    EXPECT_NE(svg.find(">&#8226;</text>"), std::string::npos);
    EXPECT_NE(svg.find(">MORVEK GARAGE</text>"), std::string::npos);
    EXPECT_NE(svg.find(">PAID</text>"), std::string::npos);
}

// The arc works in code points, not bytes. Eight characters minus one space gives seven drawn
// elements, and each multibyte character stays whole in its own element.
TEST(StampSvg, MultibyteNameIsNeverSplit) {
    auto s = doc_test::Settings();
    s.workshop_name = std::string("Garag\xC3\xA9 ") + "\xF0\x9F\x9A\x97";  // "Garagé 🚗"
    const std::string svg = F::StampSvg(s, "2025-03-14", "x");
    EXPECT_EQ(Angles(svg, "26.2").size(), 7u);  // 8 characters, one space
    EXPECT_NE(svg.find(">\xC3\xA9</text>"), std::string::npos);
    EXPECT_NE(svg.find(">\xF0\x9F\x9A\x97</text>"), std::string::npos);
}

// Two bars per character, so 13 characters give 26 rects, and the same input always gives the same
// bars. The label is escaped and centred at x 12 for a width of 25.
TEST(BarcodeSvg, DeterministicBars) {
    const std::string a = F::BarcodeSvg("JOB-2025-0001");
    EXPECT_EQ(Count(a, "<rect "), 26u);
    EXPECT_EQ(a, F::BarcodeSvg("JOB-2025-0001"));
    // Width: 8 + sum over characters + 8; "A" (65): bars 3 and 1 -> 8+5+4+8 = 25.
    EXPECT_EQ(F::BarcodeSvg("A"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"25\" height=\"44\" viewBox=\"0 0 25 44\" "
              "style=\"display:block\"><rect x=\"8\" y=\"4\" width=\"3\" height=\"28\" fill=\"#0f172a\"/>"
              "<rect x=\"13\" y=\"4\" width=\"1\" height=\"28\" fill=\"#0f172a\"/><text x=\"12\" y=\"41\" "
              "text-anchor=\"middle\" font-family=\"monospace\" font-size=\"8.5\" fill=\"#334155\">A</text></svg>");
    EXPECT_NE(F::BarcodeSvg("<x>").find(">&lt;x&gt;</text>"), std::string::npos);
}

// The payment reference is appended in parentheses after the mode, and 800 is spelled out in
// words. A wash ticket has neither the gate-release block nor signature lines.
TEST(WashTicketHtml, Content) {
    auto t = doc_test::WashTicket();
    t.payment_ref = "QA1";
    t.notes = "Mind the roof rack";
    const std::string html = F::WashTicketHtml(t, doc_test::Settings());
    EXPECT_NE(html.find("CAR WASH &amp; DETAILING TICKET"), std::string::npos);
    EXPECT_NE(html.find("<strong>VAT (16% Incl.):</strong> KES 110.34"), std::string::npos);
    EXPECT_NE(html.find("Cash (Ref: QA1)"), std::string::npos);
    EXPECT_NE(html.find("<strong>Bay Notes:</strong> Mind the roof rack"), std::string::npos);
    EXPECT_NE(html.find("Kenya Shillings Eight Hundred Only"), std::string::npos);
    EXPECT_NE(html.find("WASH TOTAL PAID"), std::string::npos);
    EXPECT_NE(html.find(">WASH PAID</text>"), std::string::npos);
    EXPECT_EQ(html.find("class=\"jr-gate\""), std::string::npos);
    EXPECT_EQ(html.find("jr-sign-line\">"), std::string::npos);
}

// An empty brand colour must fall back to the default in every place it is used: borders, fills,
// gradient stops and stamp strokes. No empty attribute or dangling "solid ;" may remain.
TEST(Documents, EmptyBrandColourFallsBackEverywhere) {
    auto s = doc_test::Settings();
    s.brand_color = "";
    for (const std::string& html : {F::JobCardHtml(doc_test::MoneyExampleJob(), s),
                                    F::WashTicketHtml(doc_test::WashTicket(), s)}) {
        for (const char* use : {"border-bottom:3px solid #ea580c;", "background:#ea580c;",
                                "border:1.5px solid #ea580c;", "stop-color=\"#ea580c\"",
                                "stroke=\"#ea580c\" stroke-width=\"3.2\"", "<g fill=\"#ea580c\"",
                                "fill=\"#ea580c\" font-size=\"10.2\""})
            EXPECT_NE(html.find(use), std::string::npos) << use;
        EXPECT_EQ(html.find("=\"\""), std::string::npos);
        EXPECT_EQ(html.find("solid ;"), std::string::npos);
    }
}
