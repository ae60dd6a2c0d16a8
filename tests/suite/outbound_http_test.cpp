/*
 * Tests the manager's outbound HTTP calls against a local fake server that records every request
 * it receives. HttpRequest returns the status and the trimmed body, follows redirects, and sends
 * bodies and extra headers unchanged. JsonRequest sets a JSON content type and treats an empty
 * answer as a failure. DownloadToFile keeps a file only after a successful transfer. An
 * unreachable port returns false with status 0 and an error text, and a file: URL is refused.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "suite_fixture.h"
#include "tests/fakes/fake_http_server.h"

using morvek_fakes::TFakeHttpServer;
using morvek_fakes::TFakeRequest;
using morvek_fakes::TFakeResponse;
using TOutboundHttp = TSuiteFixture;

namespace {
// A loopback port with nothing listening on it.
int ClosedPort() {
    // Binding to port 0 makes the system choose a free loopback port, which getsockname reads
    // back. The socket is closed without ever listening, so connections to that port are refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}
}  // namespace

TEST_F(TOutboundHttp, StatusBodyAndHeaders) {
    TFakeHttpServer fake([](const TFakeRequest& r) -> TFakeResponse {
        // The marker route pads its body with spaces and a newline. HttpRequest returns it
        // trimmed, with the text inside kept as is.
        if (r.target == "/marker") return {200, "  keep __MVK_HTTP__:999 text\n"};
        if (r.target == "/fail") return {500, R"({"error":"boom"})"};
        if (r.target == "/empty") return {204, ""};
        // A 302 with a Location header checks that the redirect is followed to /marker.
        if (r.target == "/moved") return {302, "", "text/plain", {"Location: /marker"}};
        return {200, R"({"ok":true})"};
    });
    std::string body;
    int status = -1;

    // Methods are accepted in any letter case and sent in upper case, as the recorded PUT shows.
    EXPECT_TRUE(manager->HttpRequest("get", fake.BaseUrl() + "/marker", "", "", "", nullptr, body,
                                     status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "keep __MVK_HTTP__:999 text");

    EXPECT_TRUE(manager->HttpRequest("POST", fake.BaseUrl() + "/fail", "{}", "application/json",
                                     "application/json", nullptr, body, status));
    EXPECT_EQ(status, 500);
    EXPECT_EQ(body, R"({"error":"boom"})");

    EXPECT_TRUE(manager->HttpRequest("GET", fake.BaseUrl() + "/moved", "", "", "", nullptr, body,
                                     status));
    EXPECT_EQ(status, 200);  // the last response after the redirect
    EXPECT_EQ(body, "keep __MVK_HTTP__:999 text");

    // The blank-only extra header is dropped and the others are sent as given. The fake stores
    // header names in lower case.
    std::vector<std::string> extra{"Authorization: Bearer abc", "   ", "X-Trace: 7"};
    EXPECT_TRUE(manager->HttpRequest("put", fake.BaseUrl() + "/echo", "line1\nline2",
                                     "text/plain", "application/json", &extra, body, status));
    EXPECT_TRUE(manager->HttpRequest("GET", fake.BaseUrl() + "/echo", "ignored body",
                                     "application/json", "", nullptr, body, status));

    auto seen = fake.Requests();
    // Six requests were recorded: marker, fail, the redirect and the marker it led to, then the
    // PUT and the GET.
    ASSERT_EQ(seen.size(), 6u);
    const TFakeRequest& put = seen[4];
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.body, "line1\nline2");
    EXPECT_EQ(put.headers.at("content-type"), "text/plain");
    EXPECT_EQ(put.headers.at("accept"), "application/json");
    EXPECT_EQ(put.headers.at("authorization"), "Bearer abc");
    EXPECT_EQ(put.headers.at("x-trace"), "7");
    EXPECT_EQ(put.headers.at("user-agent"), "MorvekSuite/1.2.0 (linux-x64)");
    const TFakeRequest& get = seen[5];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.body, "");
    // A GET sends no body even when one is passed, and so carries no Content-Type or
    // Content-Length.
    EXPECT_EQ(get.headers.count("content-type"), 0u);
    EXPECT_EQ(get.headers.count("content-length"), 0u);

    // JsonRequest: an empty answer is no success.
    EXPECT_FALSE(manager->JsonRequest("GET", fake.BaseUrl() + "/empty", "", body));
    // JsonRequest sets the application/json content type itself.
    EXPECT_TRUE(manager->JsonRequest("POST", fake.BaseUrl() + "/echo", "{\"a\":1}", body));
    EXPECT_EQ(fake.Requests().back().headers.at("content-type"), "application/json");
}

// Request bodies, including a lone CR, CRLF and a single newline, must arrive unchanged, with a
// Content-Length equal to their byte count. This shows that nothing rewrites line ends.
TEST_F(TOutboundHttp, BodiesGoOutByteForByte) {
    TFakeHttpServer fake([](const TFakeRequest& r) -> TFakeResponse {
        if (r.target == "/empty200") return {200, ""};
        return {200, R"({"ok":true})"};
    });
    struct {
        const char* sent;
        const char* received;
    } cases[] = {
        {"{\"a\":1}", "{\"a\":1}"},
        {"to=%2B254700000001&message=Hello", "to=%2B254700000001&message=Hello"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb\n\nc", "a\rb\n\nc"},
        {"\n", "\n"},
    };
    std::string body;
    int status = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(manager->HttpRequest("POST", fake.BaseUrl() + "/echo", c.sent, "text/plain", "",
                                         nullptr, body, status));
        auto seen = fake.Requests().back();
        EXPECT_EQ(seen.body, c.received) << c.sent;
        EXPECT_EQ(seen.headers.at("content-length"), std::to_string(std::string(c.received).size()));
    }

    // A POST with an empty body sends no body and no Content-Type.
    ASSERT_TRUE(manager->HttpRequest("POST", fake.BaseUrl() + "/echo", "", "application/json",
                                     "application/json", nullptr, body, status));
    // An empty POST body also leaves out Content-Type, even though one was passed.
    auto empty = fake.Requests().back();
    EXPECT_EQ(empty.method, "POST");
    EXPECT_EQ(empty.body, "");
    EXPECT_EQ(empty.headers.count("content-type"), 0u);

    // 200 with an empty body: HttpRequest succeeds, JsonRequest does not.
    EXPECT_TRUE(manager->HttpRequest("GET", fake.BaseUrl() + "/empty200", "", "", "", nullptr, body,
                                     status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "");
    // JsonRequest needs a non-empty body, while HttpRequest returned true here and also for the
    // 500 answer above.
    EXPECT_FALSE(manager->JsonRequest("GET", fake.BaseUrl() + "/empty200", "", body));
}

TEST_F(TOutboundHttp, UnreachableHostAndForbiddenSchemes) {
    std::string body;
    int status = -1;
    EXPECT_FALSE(manager->HttpRequest("GET", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
                                      "", "", "", nullptr, body, status));
    // A failed connection leaves the status at 0 and puts an error text in the body rather than
    // leaving it empty.
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(body.empty());  // the transfer's own error text

    folder.WriteFile("secret.txt", "do not read");
    // The file scheme is refused, so the local file's content never appears in the body.
    EXPECT_FALSE(manager->HttpRequest("GET", "file://" + folder.Path() + "secret.txt", "", "", "",
                                      nullptr, body, status));
    EXPECT_EQ(body.find("do not read"), std::string::npos);
}

TEST_F(TOutboundHttp, DownloadsOnlyCompleteSuccessfulTransfers) {
    TFakeHttpServer fake([](const TFakeRequest& r) -> TFakeResponse {
        if (r.target == "/file.bin") return {200, "abc", "application/octet-stream"};
        return {404, "not here"};
    });
    std::string good = folder.Path() + "updates/good.bin";
    std::string bad = folder.Path() + "updates/bad.bin";
    // The downloaded file's digest is compared with a fixed value, so the whole body must have
    // arrived.
    EXPECT_TRUE(manager->DownloadToFile(fake.BaseUrl() + "/file.bin", good));
    EXPECT_EQ(TMorvekManager::FileSha256Hex(good),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(manager->DownloadToFile(fake.BaseUrl() + "/missing", bad));
    // The 404 answer leaves neither the target nor its .part file behind, and hashing a missing
    // file gives an empty string.
    EXPECT_FALSE(folder.Exists("updates/bad.bin"));
    EXPECT_FALSE(folder.Exists("updates/bad.bin.part"));
    EXPECT_EQ(TMorvekManager::FileSha256Hex(bad), "");
}
