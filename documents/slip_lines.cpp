// Line builders of the 80 mm slip. Widths are counted in characters, so a
// name with accents or emoji neither misaligns a row nor gets cut mid-way.
#include <algorithm>

#include "documents/doc_text.h"
#include "documents/receipt_formatter.h"
#include "store/garage_db.h"

using morvek_doc::CharCount;
using morvek_doc::LeftChars;

namespace {
constexpr std::size_t kWidth = TReceiptFormatter::SlipWidth;

// Trimmed, with inner control characters as spaces: a line break would break
// the column layout, and ESC/GS bytes would reach the printer as commands.
std::string SlipField(const std::string& text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) c = ' ';
    }
    return TGarageDB::Trim(out);
}
}  // namespace

std::string TReceiptFormatter::CenterLine(const std::string& text) {
    const std::string t = SlipField(text);
    const std::size_t len = CharCount(t);
    if (len < kWidth) return std::string((kWidth - len) / 2, ' ') + t;
    return LeftChars(t, kWidth);
}

std::string TReceiptFormatter::TwoColumnLine(const std::string& label, const std::string& value) {
    const std::string v = LeftChars(SlipField(value), 22);
    const std::size_t vLen = CharCount(v);
    const std::string l = LeftChars(SlipField(label), std::max<std::size_t>(41 - vLen, 4));
    const std::size_t lLen = CharCount(l);
    const std::size_t used = lLen + vLen;
    const std::size_t gap = used < kWidth ? std::max<std::size_t>(kWidth - used, 1) : 1;
    return LeftChars(l + std::string(gap, ' ') + v, kWidth);
}

void TReceiptFormatter::WrapLines(std::vector<std::string>& lines, const std::string& text,
                                  bool centred) {
    auto add = [&](const std::string& piece) {
        lines.push_back(centred ? CenterLine(piece) : LeftChars(piece, kWidth));
    };
    std::string rest = SlipField(text);
    if (rest.empty()) return;
    while (CharCount(rest) > kWidth) {
        const auto chars = morvek_doc::SplitChars(rest);
        // Break after the last space in columns 13..42; a longer word is cut.
        std::size_t take = kWidth;
        for (std::size_t pos = kWidth; pos >= 13; --pos) {
            if (chars[pos - 1] == " ") {
                take = pos;
                break;
            }
        }
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < take; ++i) bytes += chars[i].size();
        add(TGarageDB::Trim(rest.substr(0, bytes)));
        rest = TGarageDB::Trim(rest.substr(bytes));
    }
    if (!rest.empty()) add(rest);
}
