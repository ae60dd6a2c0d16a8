/*
 * Dispatches workshop API requests through a fixed method-and-path table and supplies the
 * query-string and response helpers the handlers share. DispatchWorkshopRoute walks the table
 * until its null-path row, runs the first exact match and turns anything thrown into a 500 answer.
 * QueryValue splits the query on '&' and '=', percent-decodes both sides and compares names
 * case-insensitively; QueryText trims that value and QueryInt parses the trimmed text.
 */
#include "api/workshop_routes.h"

#include <charconv>

#include "api/json_body.h"
#include "api/route_handlers.h"
#include "api/state_cache.h"
#include "api/state_snapshot.h"
#include "store/garage_db.h"

namespace api {

void DispatchWorkshopRoute(TRouteContext& ctx, const std::string& path) {
    try {
        // The scan stops at the sentinel row. A path requested with a method other than the one in
        // its row falls through to 404; for example, GET /api/preset gets 404.
        for (const TRouteRow* row = WorkshopRoutes(); row->path; ++row) {
            if (ctx.request.method == row->method && path == row->path) {
                row->handler(ctx);
                return;
            }
        }
        SendJson(ctx.response, 404, "{\"ok\":false,\"error\":\"Route not found.\"}");
    } catch (const std::exception& e) {
        // Catching std::exception first keeps its message in the 500 body; anything else thrown
        // gets the fixed sentence.
        SendJson(ctx.response, 500, ErrorBody(e.what()));
    } catch (...) {
        SendJson(ctx.response, 500, ErrorBody("Unexpected error."));
    }
}

const TRouteRow* WorkshopRoutes() {
    static const TRouteRow rows[] = {
        {"GET", "/api/state", HandleState},
        {"POST", "/api/preset", HandlePreset},
        {"POST", "/api/settings", HandleSettings},
        {"POST", "/api/mechanic", HandleMechanic},
        {"POST", "/api/vehicle", HandleVehicle},
        {"POST", "/api/part", HandlePart},
        {"POST", "/api/restock", HandleRestock},
        {"POST", "/api/job-card", HandleJobCard},
        {"POST", "/api/job-complete", HandleJobComplete},
        {"GET", "/api/job-view", HandleJobView},
        {"POST", "/api/wash-ticket", HandleWashTicket},
        {"GET", "/api/wash-view", HandleWashView},
        {"GET", "/api/report-preview", HandleReportPreview},
        {"POST", "/api/export-reports", HandleExportReports},
        {nullptr, nullptr, nullptr},
    };
    return rows;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: "%XX" becomes the byte, "+" a space; a malformed escape is
// kept as written.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // '+' decodes to a space in names and values alike, so a literal plus must arrive as %2B.
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            // Both digits were checked above, so %4A gives 4*16+10 = 74; skipping two more
            // characters moves past the escape.
            out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            // A '%' without two hex digits after it, as in "50%" or "%G1", is copied through
            // unchanged.
            out.push_back(c);
        }
    }
    return out;
}

// ASCII-only: only A-Z are folded, and every other byte must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string QueryValue(const std::string& query, const std::string& name) {
    std::string_view rest(query);
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        // Empty pieces from "&&" or a leading or trailing '&' are skipped.
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        std::string_view rawName = pair.substr(0, eq);
        // A pair with no '=' counts as that name with an empty value.
        std::string_view rawValue =
            eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        // Names are decoded before comparing, so "%6Eame" matches "name"; the first matching pair
        // wins and later duplicates are ignored.
        if (EqualsIgnoreCase(PercentDecode(rawName), name)) return PercentDecode(rawValue);
    }
    return {};
}

std::string QueryText(const std::string& query, const std::string& name) {
    return TGarageDB::Trim(QueryValue(query, name));
}

int QueryInt(const std::string& query, const std::string& name) {
    const std::string text = QueryText(query, name);
    if (text.empty()) return 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars rejects a leading '+', so one is dropped here. "+-5" and a lone "+" are left
    // as they are and fail below.
    if (*first == '+' && last - first > 1 && first[1] != '-') ++first;  // "+5" reads as 5
    int value = 0;
    auto res = std::from_chars(first, last, value);
    // Overflow, trailing text such as "5kg", or no digits at all yields 0, the same as a missing
    // parameter.
    if (res.ec != std::errc() || res.ptr != last) return 0;
    return value;
}

std::optional<nlohmann::json> RequireBody(TRouteContext& ctx) {
    std::optional<nlohmann::json> body = ParseJsonBody(ctx.request.body);
    // On a parse failure the 400 answer is already written, so the caller must return without
    // writing again.
    if (!body) SendJson(ctx.response, 400, ErrorBody("Please check the entered details and try again."));
    return body;
}

void SendRefusal(TRouteContext& ctx, const std::string& message) {
    SendJson(ctx.response, 400, ErrorBody(message));
}

void SendJsonText(TRouteContext& ctx, int status, std::string&& body) {
    // SendJson gets an empty body so it fills the status and the rest of the response, then the
    // prepared text is moved in as the body.
    SendJson(ctx.response, status, std::string());
    ctx.response.body = std::move(body);
}

void HandleState(TRouteContext& ctx) { SendJsonText(ctx, 200, CachedStateJson(ctx.db)); }

}  // namespace api
