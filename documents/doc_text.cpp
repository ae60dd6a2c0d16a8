/*
 * Walks UTF-8 text one sequence at a time through SequenceLength, which the splitting, counting
 * and prefix helpers share so that they agree on where each character begins. Number text comes
 * from std::to_chars, which does not depend on the locale.
 */
#include "documents/doc_text.h"

#include <charconv>
#include <cmath>

#include "store/garage_db.h"

namespace morvek_doc {

namespace {
// Length of the well-formed UTF-8 sequence starting at `i`, or 1.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    // Bytes 0x80 to 0xC1 and 0xF5 and above keep length 1. Example: "é" is C3 A9, lead 0xC3 gives
    // 2, and A9 passes the 10xxxxxx continuation test.
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    if (lead >= 0xC2 && lead <= 0xDF) len = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) len = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) len = 4;
    // A sequence cut off by the end of the text counts as a single stray byte.
    if (i + len > s.size()) return 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return len;
}
}  // namespace

std::vector<std::string_view> SplitChars(std::string_view text) {
    std::vector<std::string_view> chars;
    chars.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = SequenceLength(text, i);
        chars.push_back(text.substr(i, len));
        i += len;
    }
    return chars;
}

std::size_t CharCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(text, i)) ++n;
    return n;
}

std::string LeftChars(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) i += SequenceLength(text, i);
    return std::string(text.substr(0, i));
}

unsigned CodePoint(std::string_view ch) {
    if (ch.empty()) return 0;
    const auto lead = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1) return lead;
    // The mask keeps the lead's payload bits: size 2 uses 0xFF>>3 = 0x1F, size 3 uses 0x0F, size 4
    // uses 0x07. Example: C3 A9 gives (0x03<<6)|0x29 = 0xE9.
    unsigned cp = lead & (0xFF >> (ch.size() + 1));
    for (std::size_t k = 1; k < ch.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
    return cp;
}

std::string FixedDecimals(double value, int decimals) {
    if (!std::isfinite(value)) value = 0;
    const double scale = std::pow(10.0, decimals);
    // Example: -0.001 with 2 decimals gives 0.1 < 0.5, so it is printed as "0.00" and not "-0.00".
    if (std::fabs(value) * scale < 0.5) value = 0;  // no "-0.00"
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // If to_chars fails, for instance because the buffer is too small, the result is a plain "0"
    // with no decimals.
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

std::string BrandColour(const TGarageSettings& settings) {
    std::string colour = TGarageDB::Trim(settings.brand_color);
    return colour.empty() ? "#ea580c" : colour;
}

}  // namespace morvek_doc
