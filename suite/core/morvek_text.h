// Small text helpers shared by the suite: trimming (code 32 and below),
// ASCII-only case changes and case-insensitive comparison.
#pragma once
#include <string>

namespace morvek_text {
std::string Trim(const std::string& s);
std::string Lower(std::string s);
std::string Upper(std::string s);
bool IEquals(const std::string& a, const std::string& b);
bool IStartsWith(const std::string& s, const std::string& prefix);
// Removes one trailing "/" or "\".
std::string StripTrailingSlash(std::string s);
}  // namespace morvek_text
