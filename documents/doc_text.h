// Small text helpers shared by the documents: UTF-8 character counting
// (slip columns and stamp arcs count characters, not bytes), fixed-decimal
// numbers that ignore the locale, and the brand colour rule.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace morvek_doc {

// Splits into UTF-8 characters. A byte that does not start a well-formed
// sequence counts as one character of its own, so bad input never throws
// and is never cut in the middle.
std::vector<std::string_view> SplitChars(std::string_view text);
std::size_t CharCount(std::string_view text);
// The first `count` characters.
std::string LeftChars(std::string_view text, std::size_t count);
// Code point of one character from SplitChars (a stray byte gives its value).
unsigned CodePoint(std::string_view ch);

// `value` with exactly `decimals` decimals and a point, no grouping;
// a value that rounds to zero never shows a minus sign.
std::string FixedDecimals(double value, int decimals);

// Trimmed brand colour, or the house orange when none is set.
std::string BrandColour(const TGarageSettings& settings);

}  // namespace morvek_doc
