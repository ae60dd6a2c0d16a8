// Arbitrary bytes into the line builders of the 80 mm slip. Nothing may
// crash, and no produced line may be wider than the slip.
//
// Width is counted in UTF-8 code points. For well-formed UTF-8 input each
// code point is one character; for other input the harness counts the way the
// slip documents it: a byte that does not start a (structurally) complete
// sequence is a character of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "documents/receipt_formatter.h"

namespace {

constexpr std::size_t kWidth = TReceiptFormatter::SlipWidth;

// Length of the well-formed UTF-8 sequence at `i` (Unicode table 3-7:
// no overlong forms, no surrogates, nothing past U+10FFFF), or 0.
std::size_t StrictSequence(const std::string& s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = at(i);
    if (b0 < 0x80) return 1;
    auto cont = [&](std::size_t k, unsigned char lo, unsigned char hi) {
        return k < s.size() && at(k) >= lo && at(k) <= hi;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(i + 1, 0x80, 0xBF) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2, 0x80, 0xBF) && cont(i + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

bool IsWellFormed(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = StrictSequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t StrictCount(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) i += StrictSequence(s, i);
    return n;
}

// A lead byte followed by the right number of continuation bytes is one
// character; any other byte is one character.
std::size_t LenientCount(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const auto lead = static_cast<unsigned char>(s[i]);
        std::size_t len = lead >= 0xF0 && lead <= 0xF4   ? 4
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                                                         : 1;
        if (i + len > s.size()) len = 1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 1;
        i += len;
    }
    return n;
}

void CheckLine(const char* what, const std::string& line, bool wellFormed) {
    const std::size_t width = wellFormed ? StrictCount(line) : LenientCount(line);
    if (width > kWidth) {
        std::fprintf(stderr, "fuzz_slip_text: %s gave a line of %zu characters: '%s'\n", what,
                     width, line.c_str());
        std::abort();
    }
    if (wellFormed && !IsWellFormed(line)) {
        std::fprintf(stderr, "fuzz_slip_text: %s cut a character in two: '%s'\n", what,
                     line.c_str());
        std::abort();
    }
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            std::fprintf(stderr, "fuzz_slip_text: %s let a control byte 0x%02X through\n", what, u);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first zero byte (if any) splits the input into a label and a value.
    const std::size_t cut = input.find('\0');
    const std::string label = cut == std::string::npos ? input : input.substr(0, cut);
    const std::string value = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    const bool wellFormed = IsWellFormed(input);

    CheckLine("CenterLine", TReceiptFormatter::CenterLine(input), wellFormed);
    CheckLine("TwoColumnLine", TReceiptFormatter::TwoColumnLine(label, value), wellFormed);
    CheckLine("TwoColumnLine", TReceiptFormatter::TwoColumnLine(value, label), wellFormed);

    for (bool centred : {false, true}) {
        std::vector<std::string> lines;
        TReceiptFormatter::WrapLines(lines, input, centred);
        for (const std::string& line : lines)
            CheckLine(centred ? "WrapLines(centred)" : "WrapLines", line, wellFormed);
    }
    return 0;
}
