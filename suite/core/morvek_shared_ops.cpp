// Shared operations: program runs, hashing, service addresses, text forms.
#include <openssl/evp.h>

#include "platform/environment.h"
#include "platform/process_runner.h"
#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"
#include "suite/core/remote_service.h"

using morvek_text::Trim;

bool TMorvekManager::RunProgram(const std::string& program, const std::vector<std::string>& args,
                                long timeoutMs, std::string& output) {
    return morvek_platform::RunProcess(program, args, timeoutMs, output);
}

// Gives the lowercase hex of the SHA-256 digest, which is 64 characters, or an empty string if
// OpenSSL reports failure.
std::string TMorvekManager::Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string TMorvekManager::SuiteServiceAddress() { return morvek_remote::SuiteServiceAddress(); }

// Precedence: the MORVEK_MSPACE_URL environment variable, then the stored mspaceEndpoint setting
// (only when settings is given), then the built-in default. The first two are trimmed and lose one
// trailing slash.
std::string TMorvekManager::MSpaceAddress(const TJson* settings) {
    std::string env = Trim(morvek_platform::GetEnv("MORVEK_MSPACE_URL"));
    if (!env.empty()) return morvek_text::StripTrailingSlash(env);
    if (settings) {
        std::string stored = Trim(JText(*settings, "mspaceEndpoint"));
        if (!stored.empty()) return morvek_text::StripTrailingSlash(stored);
    }
    return morvek_remote::DefaultMSpaceEndpoint();
}

std::string TMorvekManager::DigitsOnly(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string TMorvekManager::MaskSecret(const std::string& text) {
    std::string t = Trim(text);
    if (t.empty()) return {};
    // Counted in characters, not bytes, so a non-ASCII secret is neither
    // measured wrongly nor cut inside a character.
    std::vector<size_t> starts;  // byte offset of every UTF-8 character
    // A byte whose top two bits are not 10 starts a UTF-8 character, so starts.size() is the
    // character count.
    for (size_t i = 0; i < t.size(); ++i)
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) starts.push_back(i);
    // Up to 8 characters shows only the fixed mask; longer text keeps the first 5 and last 4
    // characters. Example: "abcdefghij" (10) becomes "abcde...ghij".
    if (starts.size() <= 8) return "********";
    return t.substr(0, starts[5]) + "..." + t.substr(starts[starts.size() - 4]);
}

std::string TMorvekManager::UrlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Only the unreserved characters pass. Everything else, space included, becomes %XX with
        // uppercase hex, so "a b" gives "a%20b".
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string TMorvekManager::XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// Keeps digits only, then applies these cases. A 10-digit number with a leading 0 swaps the 0 for
// +254, so "0700 000 001" gives "+254700000001". 12 digits already starting 254 get a "+". 9
// digits starting 7 or 1 get "+254". Anything else is "+" plus the digits, and no digits gives an
// empty string.
std::string TMorvekManager::NormaliseSuitePhone(const std::string& text) {
    std::string d = DigitsOnly(text);
    if (d.empty()) return {};
    if (d.size() == 10 && d[0] == '0') return "+254" + d.substr(1);
    if (d.size() == 12 && d.rfind("254", 0) == 0) return "+" + d;
    if (d.size() == 9 && (d[0] == '7' || d[0] == '1')) return "+254" + d;
    return "+" + d;
}
