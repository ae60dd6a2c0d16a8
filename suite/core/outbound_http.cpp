// Outbound HTTP on libcurl in-process: no helper process and no temporary
// request file per call. Redirects are followed, HTTP error statuses are
// returned to the caller (not failures), and the transfer is bounded in time.
#include <curl/curl.h>
#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "suite/core/morvek_manager.h"
#include "suite/core/morvek_text.h"

using morvek_text::Trim;

namespace {
// Limits on whole transfers, in seconds: one for API calls and one for file downloads.
constexpr long kCallSeconds = 16;
constexpr long kDownloadSeconds = 120;

// curl_global_init is not thread-safe, so call_once runs it exactly once before the first handle
// is made.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns one easy handle and its header list and frees both on scope exit, including on early return
// or exception. h is null if curl_easy_init fails.
struct TEasy {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    ~TEasy() {
        if (headers) curl_slist_free_all(headers);
        if (h) curl_easy_cleanup(h);
    }
    void AddHeader(const std::string& line) { headers = curl_slist_append(headers, line.c_str()); }
};

// Returning fewer bytes than size*count would make libcurl abort, so this callback always takes
// everything.
size_t AppendToString(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// A short fwrite returns a smaller count, which libcurl treats as a write error that ends the
// transfer.
size_t AppendToFile(char* data, size_t size, size_t count, void* target) {
    return std::fwrite(data, size, count, static_cast<FILE*>(target)) * size;
}

std::string UserAgent() {
    return std::string("MorvekSuite/") + TMorvekManager::kVersion + " (" +
           TMorvekManager::PlatformName() + ")";
}

// Common options: only http(s) — a stored or requested address can never
// make the engine read local files or speak other protocols.
void CommonOptions(TEasy& e, long seconds, char* errorBuffer) {
    // NOSIGNAL keeps libcurl from using signals for timeouts, which matters when transfers run on
    // several threads.
    curl_easy_setopt(e.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e.h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e.h, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(e.h, CURLOPT_TIMEOUT, seconds);
    curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e.h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e.h, CURLOPT_ERRORBUFFER, errorBuffer);
}
}  // namespace

bool TMorvekManager::HttpRequest(const std::string& method, const std::string& url,
                                 const std::string& body, const std::string& contentType,
                                 const std::string& accept,
                                 const std::vector<std::string>* extraHeaders,
                                 std::string& responseBody, int& status) {
    responseBody.clear();
    status = 0;
    try {
        GlobalInit();
        TEasy e;
        if (!e.h) return false;
        char errorBuffer[CURL_ERROR_SIZE] = {0};
        CommonOptions(e, kCallSeconds, errorBuffer);

        std::string verb = morvek_text::Upper(method);
        // HEAD asks for no response body, and GET is libcurl's default. Any other verb is sent as
        // given, uppercased.
        if (verb == "HEAD")
            curl_easy_setopt(e.h, CURLOPT_NOBODY, 1L);
        else if (verb != "GET")
            curl_easy_setopt(e.h, CURLOPT_CUSTOMREQUEST, verb.c_str());

        if (!accept.empty()) e.AddHeader("Accept: " + accept);
        e.AddHeader("User-Agent: " + UserAgent());
        // Blank extra lines are skipped; others are sent verbatim.
        if (extraHeaders)
            for (const auto& line : *extraHeaders)
                if (!Trim(line).empty()) e.AddHeader(line);
        bool sendBody = verb != "GET" && !body.empty();
        if (sendBody) {
            // The body goes out byte for byte: turning it into CR LF text
            // lines would append a line break to the last value of a form
            // body (an SMS text, a sender id) and alter signed payloads.
            if (!contentType.empty()) e.AddHeader("Content-Type: " + contentType);
            e.AddHeader("Expect:");  // no 100-continue round trip
            curl_easy_setopt(e.h, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
            // POSTFIELDS does not copy the data; it stays valid because body is the caller's
            // reference and outlives curl_easy_perform.
            curl_easy_setopt(e.h, CURLOPT_POSTFIELDS, body.data());
        }
        // This is set after every AddHeader, because the list head is only known once the first
        // append has happened.
        curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers);
        curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());

        std::string received;
        curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, AppendToString);
        curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &received);

        CURLcode rc = curl_easy_perform(e.h);
        if (rc != CURLE_OK) {
            // Transport failure: curl's own message, no status.
            responseBody = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
            responseBody = "curl: (" + std::to_string(static_cast<int>(rc)) + ") " + responseBody;
            return false;
        }
        long code = 0;
        curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &code);
        // HTTP error statuses arrive here as ordinary results with status set.
        status = static_cast<int>(code);
        responseBody = Trim(received);
        // Success means the transfer finished and produced a status or a body. For example, a 404
        // with an error page returns true with status 404.
        return !responseBody.empty() || status > 0;
    } catch (...) {
        status = 0;
        return false;
    }
}

bool TMorvekManager::JsonRequest(const std::string& method, const std::string& url,
                                 const std::string& body, std::string& responseBody) {
    int status = 0;
    bool ok = HttpRequest(method, url, body, "application/json", "application/json", nullptr,
                          responseBody, status);
    // Ignores the status: an error status with a JSON body still counts as success, while an empty
    // body does not.
    return ok && !responseBody.empty();
}

bool TMorvekManager::DownloadToFile(const std::string& url, const std::string& destination) {
    // The transfer lands in a side file that becomes the destination only
    // after a complete, successful (2xx) transfer.
    std::string partial = destination + ".part";
    try {
        GlobalInit();
        TEasy e;
        if (!e.h) return false;
        char errorBuffer[CURL_ERROR_SIZE] = {0};
        CommonOptions(e, kDownloadSeconds, errorBuffer);
        // FAILONERROR makes a status of 400 or more a transfer failure, so error pages never end
        // up in the file.
        curl_easy_setopt(e.h, CURLOPT_FAILONERROR, 1L);
        e.AddHeader("User-Agent: " + UserAgent());
        curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers);
        curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
        // The side file is truncated on open and closed by the unique_ptr on every path.
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(partial.c_str(), "wb"), std::fclose);
        if (!file) return false;
        curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, AppendToFile);
        curl_easy_setopt(e.h, CURLOPT_WRITEDATA, file.get());
        CURLcode rc = curl_easy_perform(e.h);
        // Flushing and closing before the rename puts all buffered bytes in the file before it
        // takes the destination's name. A failed flush counts as failure.
        bool flushed = std::fflush(file.get()) == 0;
        file.reset();
        // On any failure the side file is removed and the destination is left as it was before the
        // call.
        if (rc != CURLE_OK || !flushed || std::rename(partial.c_str(), destination.c_str()) != 0) {
            unlink(partial.c_str());
            return false;
        }
        // A final check that the renamed file exists.
        return access(destination.c_str(), F_OK) == 0;
    } catch (...) {
        unlink(partial.c_str());
        return false;
    }
}

// Streams the file in 64 KiB chunks, so large files are hashed without being loaded whole. Returns
// empty if the file cannot be opened or the digest cannot start or finish.
std::string TMorvekManager::FileSha256Hex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
    char buf[65536];
    // The last read hits end of file and sets failbit, but gcount still holds its partial byte
    // count, so the tail is hashed before the loop ends.
    while (in) {
        in.read(buf, sizeof buf);
        if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}
