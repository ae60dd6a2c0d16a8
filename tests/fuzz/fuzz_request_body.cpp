// Arbitrary bytes as the body of every workshop POST route, through the
// engine's whole dispatcher in process (no socket). The first input byte
// picks the route, the rest is the body. Every answer must be one of the
// statuses the routes are allowed to give, and a JSON answer must parse.
// The body parser and its field getters are exercised directly as well.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api_types.h"
#include "api/garage_api_thread.h"
#include "api/json_body.h"
#include "api/workshop_routes.h"
#include "platform/clock.h"
#include "store/garage_db.h"

namespace {

// Built once and deliberately never destroyed: libFuzzer leaves through
// exit(), and tearing the engine down there adds nothing to the run.
std::string* g_base = nullptr;
TGarageDB* g_store = nullptr;
TGarageApiThread* g_engine = nullptr;
std::vector<std::string>* g_postRoutes = nullptr;

void RemoveBaseFolder() {
    if (!g_base) return;
    std::error_code ec;
    std::filesystem::remove_all(*g_base, ec);
}

[[noreturn]] void Fail(const char* what, const std::string& path, const TApiResponse& r) {
    std::fprintf(stderr, "fuzz_request_body: %s on POST %s: status %d, type '%s', body: %.400s\n",
                 what, path.c_str(), r.status, r.contentType.c_str(), r.body.c_str());
    std::abort();
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The getters must never throw and never hand back a value the callers
// cannot use: ints are clamped, floats finite.
void ExerciseBodyParser(const std::string& body) {
    std::optional<nlohmann::json> obj;
    try {
        obj = api::ParseJsonBody(body);
    } catch (const nlohmann::json::parse_error&) {
        return;  // the refusal for a syntax error
    } catch (const nlohmann::json::out_of_range&) {
        return;  // a number too large for a double ("1e999"); the dispatcher answers 500
    }
    if (obj && !obj->is_object()) {
        std::fprintf(stderr, "fuzz_request_body: ParseJsonBody gave a non-object\n");
        std::abort();
    }
    std::vector<std::string> keys = {"plateNo", "id", "priceKES"};
    if (obj) {
        int n = 0;
        for (auto it = obj->begin(); it != obj->end() && n < 8; ++it, ++n) keys.push_back(it.key());
    }
    for (const std::string& k : keys) {
        (void)api::GetTextField(obj, {k.c_str()}, "default");
        (void)api::GetTextField(obj, {"missing-key", k.c_str()}, "");
        (void)api::GetIntField(obj, {k.c_str()}, 7);
        double d = api::GetFloatField(obj, {k.c_str()}, 1.5);
        if (!std::isfinite(d)) {
            std::fprintf(stderr, "fuzz_request_body: GetFloatField gave a non-finite value\n");
            std::abort();
        }
    }
    // Blank, unparsable and non-object bodies all read as "no fields".
    (void)api::GetTextField(std::nullopt, {"a"}, "x");
    (void)api::GetIntField(std::nullopt, {"a"}, 0);
    (void)api::GetFloatField(std::nullopt, {"a"}, 0.0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    tzset();
    // Any outside service the suite might call points at a closed loopback port.
    for (const char* name : {"MORVEK_API_BASE", "MORVEK_SUITE_BASE", "MORVEK_REMOTECLOUD_BASE",
                             "MORVEK_MSPACE_BASE", "MORVEK_MSPACE_URL"})
        setenv(name, "http://127.0.0.1:9", 1);
    // A fixed clock keeps document numbers and dates the same from run to run.
    morvek_clock::SetFixedTime(1741946400);  // 2025-03-14 10:00:00 UTC

    char tmpl[] = "/tmp/morvek-fuzz-body-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_base = new std::string(std::string(tmpl) + "/");
    std::atexit(RemoveBaseFolder);
    g_store = new TGarageDB(*g_base + "data/garage_auto.sqlite3");
    g_engine = new TGarageApiThread(*g_store, *g_base, 19024);  // never started: no socket

    g_postRoutes = new std::vector<std::string>;
    for (const api::TRouteRow* row = api::WorkshopRoutes(); row->path; ++row)
        if (std::strcmp(row->method, "POST") == 0) g_postRoutes->push_back(row->path);
    if (g_postRoutes->empty()) {
        std::fprintf(stderr, "fuzz_request_body: no POST routes\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string& path = (*g_postRoutes)[data[0] % g_postRoutes->size()];
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

    ExerciseBodyParser(body);

    TApiRequest request;
    request.method = "POST";
    request.path = path;
    request.headers = {{"host", "127.0.0.1"}};
    request.body = body;
    request.peerAddress = "127.0.0.1";
    TApiResponse response;
    g_engine->HandleRequest(request, response);

    const int s = response.status;
    if (s != 200 && s != 400 && s != 404 && s != 500) Fail("unexpected status", path, response);
    if (StartsWith(response.contentType, "application/json")) {
        if (!response.filePath.empty()) Fail("JSON answer streamed from a file", path, response);
        if (!nlohmann::json::accept(response.body)) Fail("invalid JSON answer", path, response);
    }
    return 0;
}
