#include "suite/core/morvek_text.h"

#include "store/garage_db.h"

namespace morvek_text {

// The engine-wide text rules (trim codes 32 and below, ASCII-only case)
// live with the records store; the suite uses the same ones.
std::string Trim(const std::string& s) { return TGarageDB::Trim(s); }
std::string Lower(std::string s) { return TGarageDB::LowerAscii(s); }
std::string Upper(std::string s) { return TGarageDB::UpperAscii(s); }

bool IEquals(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

bool IStartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

std::string StripTrailingSlash(std::string s) {
    if (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

}  // namespace morvek_text
