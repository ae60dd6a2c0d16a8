// The suite's icon, style sheet and interface script.
#include <fstream>
#include <sstream>

#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"

namespace {
// Reads the whole file in binary mode, so its bytes arrive unchanged. It returns false only when
// the file cannot be opened; an empty file gives true and empty text.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Text files are sent with CR LF line ends.
std::string WithCrLf(const std::string& text) {
    // Text is split on LF and a trailing CR is dropped before CR LF is added, so "a\r\nb" and
    // "a\nb" both give "a\r\nb\r\n". Empty text stays empty.
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line + "\r\n";
    }
    return out;
}

// Uses the first ASCII letter or digit of the name, upper-cased. For "über shop" the non-ASCII
// bytes are skipped, giving 'B'; a name with neither gives 'M'.
std::string IconSvg(const std::string& appName) {
    char initial = 'M';
    for (char c : appName) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            initial = c;
            break;
        }
    }
    if (initial >= 'a' && initial <= 'z') initial = static_cast<char>(initial - 'a' + 'A');
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">") +
           "<rect width=\"64\" height=\"64\" rx=\"16\" fill=\"#047857\"/>" +
           "<text x=\"32\" y=\"42\" text-anchor=\"middle\" font-family=\"sans-serif\" "
           "font-weight=\"900\" font-size=\"28\" fill=\"#fff\">" +
           initial + "</text></svg>";
}
}  // namespace

// Returns true when the request was answered here and false so the caller keeps routing. Only GET
// is served.
bool TMorvekManager::ServeAsset(const std::string& method, const std::string& path,
                                std::string& contentType, std::string& responseBody,
                                int& status) {
    if (method != "GET") return false;
    if (path == "/favicon.ico" || path == "/app-icon.png") {
        // Both icon paths try the PNG in the ui folder first. Only the favicon falls back to the
        // drawn SVG; a missing app-icon.png answers 404 with an empty body.
        if (ReadFile(UiFolder() + "app-icon.png", responseBody)) {
            contentType = "image/png";
        } else if (path == "/favicon.ico") {
            contentType = "image/svg+xml";
            responseBody = IconSvg(appName_);
        } else {
            contentType = "text/plain";
            responseBody.clear();
            status = 404;
        }
        return true;
    }
    struct TTextAsset {
        const char* path;
        const char* file;
        const char* type;
        const char* missing;
    };
    static const TTextAsset assets[] = {
        {"/morvek-mobile-first.css", "morvek-mobile-first.css", "text/css; charset=utf-8",
         "/* morvek-mobile-first.css not found */"},
        {"/morvek-shell.js", "morvek-shell.js", "application/javascript; charset=utf-8",
         "/* morvek-shell not found */"},
    };
    for (const auto& a : assets) {
        if (path != a.path) continue;
        contentType = a.type;
        std::string text;
        // The ui folder is tried before the common folder beside the base folder. When neither
        // file opens, the placeholder comment is sent and status is left as the caller set it.
        if (ReadFile(UiFolder() + a.file, text) ||
            ReadFile(baseFolder_ + "../common/" + a.file, text))
            responseBody = WithCrLf(text);
        else
            responseBody = a.missing;
        return true;
    }
    return false;
}
