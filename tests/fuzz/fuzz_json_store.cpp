// Arbitrary bytes as a suite JSON store file, loaded as both kinds of store.
// Loading must never crash; it returns the content only when it is JSON of
// the asked kind, and a file that does not parse is moved aside (the store
// path is gone afterwards and a ".corrupt-" copy holds the exact bytes).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/clock.h"
#include "suite/core/json_store.h"

namespace fs = std::filesystem;

namespace {

std::string* g_folder = nullptr;

void RemoveFolder() {
    if (!g_folder) return;
    std::error_code ec;
    fs::remove_all(*g_folder, ec);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_json_store: %s\n", what);
    std::abort();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("could not write the store file");
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of the folder (the store file itself and anything moved aside).
void ClearFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(*g_folder, ec)) fs::remove_all(entry.path(), ec);
}

void CheckOneKind(const std::string& bytes, morvek_store_file::TKind kind) {
    ClearFolder();
    const std::string path = *g_folder + "store.json";
    WriteFile(path, bytes);

    const TJson fallback = kind == morvek_store_file::TKind::Object
                               ? TJson{{"fallback", true}}
                               : TJson::array({"fallback"});
    const TJson loaded = morvek_store_file::Load(path, kind, fallback);

    const TJson reference = TJson::parse(bytes, nullptr, false);
    if (reference.is_discarded()) {
        if (loaded != fallback) Fail("unparsable file did not give the fallback");
        if (fs::exists(path)) Fail("unparsable file was not moved aside");
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(*g_folder)) {
            if (entry.path().filename().string().rfind("store.json.corrupt-", 0) != 0)
                Fail("unexpected file beside the store");
            if (ReadFile(entry.path()) != bytes) Fail("moved-aside copy differs from the file");
            ++aside;
        }
        if (aside != 1) Fail("expected exactly one moved-aside copy");
        return;
    }
    // A file that parses stays where it is, whatever its kind.
    if (!fs::exists(path)) Fail("parsable file was moved");
    const bool fits = kind == morvek_store_file::TKind::Object ? reference.is_object()
                                                                : reference.is_array();
    if (fits ? loaded != reference : loaded != fallback)
        Fail("loaded content differs from the file's JSON");
    if (fits) {
        // What was loaded must also save and load back unchanged.
        morvek_store_file::Save(path, loaded);
        if (morvek_store_file::Load(path, kind, fallback) != loaded) Fail("save/load round trip");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    tzset();
    morvek_clock::SetFixedTime(1741946400);
    char tmpl[] = "/tmp/morvek-fuzz-store-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_folder = new std::string(std::string(tmpl) + "/");
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckOneKind(bytes, morvek_store_file::TKind::Object);
    CheckOneKind(bytes, morvek_store_file::TKind::Array);
    return 0;
}
