// The inline SVG art of the documents: crest, rubber stamp and bar pattern.
#include <algorithm>

#include "documents/doc_text.h"
#include "documents/receipt_formatter.h"
#include "store/garage_db.h"

using morvek_doc::FixedDecimals;

namespace {
// Written as the xmlns of each of the three SVG roots, so every fragment stands on its own when
// placed inline in HTML.
constexpr const char* kSvgNs = "http://www.w3.org/2000/svg";

// One character of a stamp arc, rotated about the stamp's centre.
void AddArcChar(std::string& out, const std::string& body, double y, double angle) {
    // Every glyph is anchored at x=75, the centre of the 150-unit viewBox, at height y, and
    // rotate(angle 75 75) swings it about that centre, so y sets the arc radius: 75-26.2=48.8
    // above centre for the top arc, 130.8-75=55.8 below it for the bottom. `body` is inserted
    // unescaped, so callers pass text that is already escaped or an entity.
    out += "<text x=\"75\" y=\"";
    out += FixedDecimals(y, 1);
    out += "\" text-anchor=\"middle\" transform=\"rotate(";
    out += FixedDecimals(angle, 2);
    out += " 75 75)\">";
    out += body;
    out += "</text>";
}
}  // namespace

// A logo data URI that is non-blank after trimming wins and is shown as a sizePx-square img. The
// untrimmed value goes into src. Otherwise a drawn crest is emitted whose 72-unit viewBox is
// scaled to sizePx.
std::string TReceiptFormatter::CrestHtml(const TGarageSettings& settings, int sizePx) {
    const std::string size = std::to_string(sizePx);
    if (!TGarageDB::Trim(settings.logo_data_uri).empty()) {
        // Escaped although it is a data URI: a stored quote must not be able
        // to leave the src attribute (entities decode back to the same URI).
        return "<img src=\"" + EscapeHtml(settings.logo_data_uri) +
               "\" alt=\"Workshop Crest\" style=\"width:" + size + "px;height:" + size +
               "px;object-fit:contain;border-radius:10px;display:block\">";
    }
    // The brand colour is escaped because it is spliced into an attribute, where it becomes the
    // first gradient stop.
    const std::string c = EscapeHtml(morvek_doc::BrandColour(settings));
    std::string svg;
    svg.reserve(900);
    svg += "<svg xmlns=\"";
    svg += kSvgNs;
    svg += "\" width=\"" + size + "\" height=\"" + size + "\" viewBox=\"0 0 72 72\">";
    // The gradient runs diagonally, from the brand colour at the top-left to a fixed colour at the
    // bottom-right.
    svg += "<defs><linearGradient id=\"garCrest\" x1=\"0%\" y1=\"0%\" x2=\"100%\" y2=\"100%\">"
           "<stop offset=\"0%\" stop-color=\"" + c + "\"/>"
           "<stop offset=\"100%\" stop-color=\"#9a3412\"/></linearGradient></defs>";
    // Shapes paint in document order, so each later shape covers the earlier ones, starting with
    // the rounded gradient square underneath.
    svg += "<rect x=\"6\" y=\"6\" width=\"60\" height=\"60\" rx=\"15\" fill=\"url(#garCrest)\"/>"
           "<polygon points=\"20,37 26,25 46,25 52,37\" fill=\"#ffedd5\"/>"
           "<rect x=\"14\" y=\"36\" width=\"44\" height=\"14\" rx=\"5\" fill=\"#ffffff\"/>"
           "<circle cx=\"23\" cy=\"43\" r=\"3\" fill=\"#ea580c\"/>"
           "<circle cx=\"49\" cy=\"43\" r=\"3\" fill=\"#ea580c\"/>"
           "<rect x=\"19\" y=\"49\" width=\"9\" height=\"7\" rx=\"3\" fill=\"#7c2d12\"/>"
           "<rect x=\"44\" y=\"49\" width=\"9\" height=\"7\" rx=\"3\" fill=\"#7c2d12\"/>"
           "</svg>";
    return svg;
}

// The stamp has the workshop name on the upper arc, "AUTO & WASH * " plus the first 10 characters
// of dateText on the lower arc, and a fixed title over the status in the middle. The whole stamp
// is tilted by CSS.
std::string TReceiptFormatter::StampSvg(const TGarageSettings& settings,
                                        const std::string& dateText,
                                        const std::string& statusText) {
    const std::string c = EscapeHtml(morvek_doc::BrandColour(settings));
    std::string status = TGarageDB::UpperAscii(TGarageDB::Trim(statusText));
    // A blank status falls back to RELEASED, so the centre line is never empty.
    if (status.empty()) status = "RELEASED";

    std::string top = TGarageDB::UpperAscii(TGarageDB::Trim(settings.workshop_name));
    // Names longer than 34 are cut with LeftChars and trimmed again, so the cut cannot leave a
    // trailing space on the arc.
    if (morvek_doc::CharCount(top) > 34) top = TGarageDB::Trim(morvek_doc::LeftChars(top, 34));
    // Keeping 10 characters turns a timestamp in yyyy-mm-dd hh:nn:ss form into just its yyyy-mm-dd
    // part.
    const std::string bottom =
        "AUTO & WASH * " + morvek_doc::LeftChars(TGarageDB::Trim(dateText), 10);

    std::string out;
    out.reserve(4096);
    out += "<svg xmlns=\"";
    out += kSvgNs;
    out += "\" width=\"138\" height=\"138\" viewBox=\"0 0 150 150\" "
           "style=\"display:block;transform:rotate(-8deg);opacity:0.92\">";
    // The rings sit at r=68 (thick), r=63 (dashed) and r=42 (around the centre text). Both text
    // arcs, at radii 48.8 and 55.8, run between the inner two rings.
    out += "<circle cx=\"75\" cy=\"75\" r=\"68\" fill=\"none\" stroke=\"" + c +
           "\" stroke-width=\"3.2\"/>";
    out += "<circle cx=\"75\" cy=\"75\" r=\"63\" fill=\"none\" stroke=\"" + c +
           "\" stroke-width=\"1\" stroke-dasharray=\"3,2\"/>";
    out += "<circle cx=\"75\" cy=\"75\" r=\"42\" fill=\"none\" stroke=\"" + c +
           "\" stroke-width=\"1.6\"/>";
    out += "<g fill=\"" + c +
           "\" font-family=\"Inter,Arial,sans-serif\" font-size=\"8.4\" font-weight=\"800\">";

    // Upper arc: centred on the top, spread over at most 196 degrees.
    const auto topChars = morvek_doc::SplitChars(top);
    const std::size_t n = topChars.size();
    // The step is 196/(n-1) degrees, capped at 7.2. With 10 characters it is min(21.8, 7.2)=7.2,
    // spanning 64.8 degrees; with 34 it is min(5.94, 7.2)=5.94, spanning the full 196. A single
    // character gets step 0 and sits straight up.
    const double topStep = n > 1 ? std::min(196.0 / double(n - 1), 7.2) : 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (topChars[i] == " ") continue;  // keeps its place, draws nothing
        // Angles are centred on 0, which is straight up, and grow clockwise. With n=3 and step 7.2
        // the three glyphs get -7.2, 0 and 7.2.
        const double angle = double(i) * topStep - double(n - 1) * topStep / 2.0;
        AddArcChar(out, EscapeHtml(std::string(topChars[i])), 26.2, angle);
    }
    // Lower arc: angles run the other way so the text reads left to right.
    const auto bottomChars = morvek_doc::SplitChars(bottom);
    const std::size_t m = bottomChars.size();
    // The bottom text is 14 fixed characters plus up to 10 of the date. With 24 characters,
    // 136/23≈5.91 exceeds the cap, so the step is 5.4 and the span is 124.2 degrees.
    const double bottomStep = m > 1 ? std::min(136.0 / double(m - 1), 5.4) : 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        if (bottomChars[i] == " ") continue;
        // Below the centre, a clockwise rotation moves a glyph left, so the first character takes
        // the largest positive angle to land leftmost.
        const double angle = double(m - 1) * bottomStep / 2.0 - double(i) * bottomStep;
        // The '*' separator becomes a bullet entity. Because AddArcChar does not escape, the
        // entity reaches the SVG intact.
        const std::string body =
            bottomChars[i] == "*" ? "&#8226;" : EscapeHtml(std::string(bottomChars[i]));
        AddArcChar(out, body, 130.8, angle);
    }
    out += "</g>";
    // The upper centre line is fixed text, not the workshop name.
    out += "<text x=\"75\" y=\"71\" text-anchor=\"middle\" fill=\"" + c +
           "\" font-size=\"10.2\" font-weight=\"900\">MORVEK GARAGE</text>";
    out += "<text x=\"75\" y=\"85\" text-anchor=\"middle\" fill=\"" + c +
           "\" font-size=\"9.8\" font-weight=\"900\">" + EscapeHtml(status) + "</text>";
    out += "</svg>";
    return out;
}

// The bars form a pattern derived from each character's code point, not a standard barcode
// encoding. The number is printed beneath them.
std::string TReceiptFormatter::BarcodeSvg(const std::string& documentNo) {
    std::string bars;
    bars.reserve(documentNo.size() * 120);
    // x is the running left edge of the next bar and starts after an 8-unit margin, matched by +8
    // on the right.
    long long x = 8;
    auto addBar = [&](long long width) {
        bars += "<rect x=\"" + std::to_string(x) + "\" y=\"4\" width=\"" +
                std::to_string(width) + "\" height=\"28\" fill=\"#0f172a\"/>";
    };
    for (std::string_view ch : morvek_doc::SplitChars(documentNo)) {
        const long long code = morvek_doc::CodePoint(ch);
        // For 'A' (65), w1 = 65%3+1 = 3 and x advances 5; w2 = (65/4)%2+1 = 16%2+1 = 1 and x
        // advances 4. Each character takes w1+w2+5, which is 7 to 10 units.
        const long long w1 = code % 3 + 1;
        addBar(w1);
        x += w1 + 2;
        const long long w2 = (code / 4) % 2 + 1;
        addBar(w2);
        x += w2 + 3;
    }
    // An empty number gives no bars and a width of 16. The text is centred at width/2, using
    // integer division.
    const long long width = x + 8;
    const std::string w = std::to_string(width);
    return "<svg xmlns=\"" + std::string(kSvgNs) + "\" width=\"" + w + "\" height=\"44\" viewBox=\"0 0 " +
           w + " 44\" style=\"display:block\">" + bars + "<text x=\"" +
           std::to_string(width / 2) +
           "\" y=\"41\" text-anchor=\"middle\" font-family=\"monospace\" font-size=\"8.5\" "
           "fill=\"#334155\">" +
           EscapeHtml(documentNo) + "</text></svg>";
}
