// Reading JSON request bodies and writing the API response envelope.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api_types.h"

namespace api {

// A JSON object, or nothing when the text is blank or holds another JSON
// value. Text that is not JSON (a syntax error, a number out of range)
// throws a nlohmann::json exception.
std::optional<nlohmann::json> ParseJsonBody(const std::string& text);

// The first key present decides; a member of the wrong JSON type yields the
// default and the remaining keys are not tried.
std::string GetTextField(const std::optional<nlohmann::json>& obj,
                         std::initializer_list<const char*> keys, const std::string& def);
int GetIntField(const std::optional<nlohmann::json>& obj, std::initializer_list<const char*> keys,
                int def);
double GetFloatField(const std::optional<nlohmann::json>& obj,
                     std::initializer_list<const char*> keys, double def);

// Text as a JSON string literal: backslash, quote and control characters
// escaped, the slash left alone. Invalid UTF-8 bytes become U+FFFD.
std::string JsonQuote(const std::string& text);

// {"ok":false,"error":"..."}
std::string ErrorBody(const std::string& message);

// Status, envelope headers and body of a JSON answer.
void SendJson(TApiResponse& response, int status, const std::string& body);

}  // namespace api
