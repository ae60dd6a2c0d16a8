/*
 * Tests the JSON writer's string escaping, comma placement and number output, and the query-string
 * helpers QueryValue and QueryInt. Each test walks a table of inputs and compares the exact text
 * each one produces.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "api/json_writer.h"
#include "api/route_handlers.h"
#include "api/workshop_routes.h"

namespace {

// AppendQuoted appends to the string it is given, so it starts from an empty one here and the
// result holds only the quoted text.
std::string Quoted(const std::string& text) {
    std::string out;
    api::TJsonWriter::AppendQuoted(out, text);
    return out;
}

TEST(JsonWriter, EscapesLikeTheEnvelope) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"Mũthoni \xE2\x82\xAC \xF0\x9F\x9A\x97", "\"Mũthoni \xE2\x82\xAC \xF0\x9F\x9A\x97\""},
        {"bad\xFFz", "\"bad\xEF\xBF\xBDz\""},                  // stray byte
        {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},      // truncated sequence
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},            // overlong '/'
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Quoted(c.in), c.out) << c.in;
        // Whatever the bytes, the result parses as JSON.
        EXPECT_TRUE(nlohmann::json::accept(Quoted(c.in))) << c.in;
    }
}

// The writer puts in commas between members and array items by itself, including after a nested
// empty object. A whole double such as 2000.0 prints as 2000, and infinity, which JSON cannot
// hold, is written as null.
TEST(JsonWriter, CommasNumbersAndOrder) {
    api::TJsonWriter w;
    w.BeginObject();
    w.Member("ok", true);
    w.Member("n", 2000.0);
    w.Member("vat", 275.86);
    w.Member("i", -3);
    w.Key("list");
    w.BeginArray();
    w.BeginObject();
    w.EndObject();
    w.Int(1);
    w.String("x");
    w.EndArray();
    w.Member("inf", std::numeric_limits<double>::infinity());
    w.EndObject();
    EXPECT_EQ(w.Text(),
              "{\"ok\":true,\"n\":2000,\"vat\":275.86,\"i\":-3,\"list\":[{},1,\"x\"],\"inf\":null}");
}

// Names match whatever their case, '+' turns into a space, %XX is decoded and a bad escape is kept
// as literal text. Empty pairs are skipped, a bare key or a missing name gives "", and when a name
// repeats the first value wins.
TEST(QueryValue, NamesCaseInsensitiveValuesDecoded) {
    const struct {
        const char* query;
        const char* name;
        const char* value;
    } cases[] = {
        {"id=12&no=JOB-2025-0001", "no", "JOB-2025-0001"},
        {"ID=7", "id", "7"},
        {"type=parts%5Fstock", "type", "parts_stock"},
        {"no=JOB+2025", "no", "JOB 2025"},
        {"no=%zz", "no", "%zz"},
        {"a=1&&b=2", "b", "2"},
        {"flag", "flag", ""},
        {"x=1", "y", ""},
        {"", "id", ""},
        {"id=1&id=2", "id", "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(api::QueryValue(c.query, c.name), c.value) << c.query;
}

// QueryInt returns 0 unless the whole decoded value is an integer, so trailing text, a fraction or
// a value too big for int all give 0. Encoded spaces around the number are trimmed, and a leading
// '+' or '-' is accepted.
TEST(QueryValue, IntegersAreStrict) {
    const struct {
        const char* query;
        int value;
    } cases[] = {
        {"id=12", 12}, {"id=%2012%20", 12}, {"id=abc", 0},  {"id=12abc", 0},
        {"id=", 0},    {"", 0},             {"id=-4", -4},  {"id=99999999999", 0},
        {"id=+5", 5},  {"id=1.5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(api::QueryInt(c.query, "id"), c.value) << c.query;
}

}  // namespace
