// The JSON value type of the suite and its typed getters: a member that is
// missing, or holds another JSON type than asked for, reads as the default.
// There is no conversion between JSON types.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

using TJson = nlohmann::ordered_json;

inline std::string JText(const TJson& o, const char* key, const std::string& def = "") {
    if (!o.is_object()) return def;
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : def;
}

inline bool JBool(const TJson& o, const char* key, bool def) {
    if (!o.is_object()) return def;
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() ? it->get<bool>() : def;
}

inline long long JInt(const TJson& o, const char* key, long long def) {
    if (!o.is_object()) return def;
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return def;
    if (it->is_number_float()) return static_cast<long long>(it->get<double>());
    return it->get<long long>();
}

// Pointer to the member when it is an object (or array); nullptr otherwise.
inline const TJson* JObject(const TJson& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it != o.end() && it->is_object() ? &*it : nullptr;
}

inline const TJson* JArray(const TJson& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it != o.end() && it->is_array() ? &*it : nullptr;
}

// Serialises for an answer; bytes that are not UTF-8 (e.g. echoed query text)
// are replaced instead of failing the answer.
inline std::string DumpJson(const TJson& j) {
    return j.dump(-1, ' ', false, TJson::error_handler_t::replace);
}
