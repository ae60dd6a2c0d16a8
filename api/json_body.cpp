/*
 * Reads typed fields from a JSON request body and writes the JSON error envelope. ParseJsonBody
 * gives an optional object, and every getter takes that optional, so a blank or non-object body
 * makes each getter return its default. ErrorBody quotes its message with JsonQuote, and SendJson
 * sets the status, envelope headers and body.
 */
#include "api/json_body.h"

#include <cmath>
#include <cstdio>

#include "store/garage_db.h"

namespace api {

std::optional<nlohmann::json> ParseJsonBody(const std::string& text) {
    if (TGarageDB::Trim(text).empty()) return std::nullopt;
    // Syntax errors throw here and reach the caller unchanged.
    nlohmann::json value = nlohmann::json::parse(text);
    if (!value.is_object()) return std::nullopt;
    return value;
}

namespace {
const nlohmann::json* FirstPresent(const std::optional<nlohmann::json>& obj,
                                   std::initializer_list<const char*> keys) {
    // A nullopt or non-object value gives nullptr, and the getter then returns its default.
    if (!obj || !obj->is_object()) return nullptr;
    for (const char* key : keys) {
        auto it = obj->find(key);
        // The first key found is returned even when its type is wrong, so later keys are never
        // tried.
        if (it != obj->end()) return &*it;
    }
    return nullptr;
}
}  // namespace

std::string GetTextField(const std::optional<nlohmann::json>& obj,
                         std::initializer_list<const char*> keys, const std::string& def) {
    const nlohmann::json* v = FirstPresent(obj, keys);
    if (!v || !v->is_string()) return def;
    return v->get<std::string>();
}

int GetIntField(const std::optional<nlohmann::json>& obj, std::initializer_list<const char*> keys,
                int def) {
    const nlohmann::json* v = FirstPresent(obj, keys);
    if (!v || !v->is_number()) return def;
    if (v->is_number_integer()) {
        long long n = v->is_number_unsigned() ? static_cast<long long>(v->get<unsigned long long>())
                                              : v->get<long long>();
        // Integers are clamped into int range; for example, 3000000000 gives 2147483647.
        if (n > 2147483647LL) return 2147483647;
        if (n < -2147483648LL) return -2147483647 - 1;
        return static_cast<int>(n);
    }
    // A fractional number is rounded to the nearest integer, with ties to even under the default
    // rounding mode: 3.7 gives 4 and 2.5 gives 2.
    double d = std::nearbyint(v->get<double>());
    if (!std::isfinite(d)) return def;
    if (d > 2147483647.0) return 2147483647;
    if (d < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

double GetFloatField(const std::optional<nlohmann::json>& obj,
                     std::initializer_list<const char*> keys, double def) {
    const nlohmann::json* v = FirstPresent(obj, keys);
    if (!v || !v->is_number()) return def;
    double d = v->get<double>();
    return std::isfinite(d) ? d : def;
}

std::string JsonQuote(const std::string& text) {
    // nlohmann escapes exactly the required set (\b \t \n \f \r, other
    // controls as \u00XX) and leaves '/' alone; replace keeps bad UTF-8 safe.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ErrorBody(const std::string& message) {
    return "{\"ok\":false,\"error\":" + JsonQuote(message) + "}";
}

void SendJson(TApiResponse& response, int status, const std::string& body) {
    response.status = status;
    response.contentType = "application/json; charset=utf-8";
    response.SetHeader("Connection", "close");
    response.SetHeader("Cache-Control", "no-cache");
    // Cleared because the server streams filePath whenever it is set, which would replace this
    // body.
    response.filePath.clear();
    response.body = body;
}

}  // namespace api
