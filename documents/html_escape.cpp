#include "documents/receipt_formatter.h"

std::string TReceiptFormatter::EscapeHtml(const std::string& text) {
    // One pass; '&' is handled like the others, so nothing is escaped twice.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}
