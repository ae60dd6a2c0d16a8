// The HTTP server's protection against bad or hostile clients.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <thread>

#include "api/http_server.h"
#include "tests/support/free_port.h"
#include "tests/support/loopback_http_client.h"

using namespace testsupport;

namespace {

// Owns a server on a free loopback port and runs its loop on a background thread. The handler
// counts calls and keeps a copy of the last request so tests can check what reached it. calls and
// last are declared before server, so they are built before it and destroyed after it.
struct RunningServer {
    // Listen runs in the constructor before the thread starts, so a failed bind throws before any
    // thread exists.
    explicit RunningServer(THttpServer::Limits limits = {}) : server(Handler(), limits) {
        port = FreePort();
        server.Listen(port);
        thread = std::thread([this] { server.Run(); });
    }
    // Stop must come before join, because Run only returns once the server is stopped.
    ~RunningServer() {
        server.Stop();
        thread.join();
    }
    THttpServer::Handler Handler() {
        // The reply echoes the received body length: for {"k":1} the body is {"ok":true,"len":7}.
        return [this](const TApiRequest& req, TApiResponse& res) {
            // calls is atomic because the server thread bumps it while the test thread reads it.
            ++calls;
            last = req;
            res.status = 200;
            res.contentType = "application/json; charset=utf-8";
            res.body = "{\"ok\":true,\"len\":" + std::to_string(req.body.size()) + "}";
        };
    }
    std::atomic<int> calls{0};
    TApiRequest last;
    THttpServer server;
    uint16_t port = 0;
    std::thread thread;
};

// 4096-byte bodies and headers are well over these limits, and the 400 ms read deadline keeps the
// slow-client test short.
THttpServer::Limits SmallLimits() {
    THttpServer::Limits l;
    l.bodyLimit = 1024;
    l.headerLimit = 2048;
    l.readDeadline = std::chrono::milliseconds(400);
    return l;
}

}  // namespace

// The request target is split at '?' into path and query, header names reach the handler in lower
// case, each answer closes the connection, and no CORS header is added.
TEST(HttpServer, AnswersAndClosesWithoutCorsHeaders) {
    RunningServer s;
    auto a = HttpCall(s.port, "POST", "/api/x?a=1&b=2", "{\"k\":1}", {{"X-Test", "v"}});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "{\"ok\":true,\"len\":7}");
    EXPECT_EQ(a.headers["connection"], "close");
    EXPECT_EQ(a.headers.count("access-control-allow-origin"), 0u);
    EXPECT_EQ(s.last.method, "POST");
    EXPECT_EQ(s.last.path, "/api/x");
    EXPECT_EQ(s.last.query, "a=1&b=2");
    EXPECT_EQ(s.last.headers["x-test"], "v");
    EXPECT_EQ(s.last.peerAddress, "127.0.0.1");
}

// The leading slash is removed, so the bare root path reaches the handler as an empty string.
TEST(HttpServer, RootPathReachesHandlerAsEmpty) {
    RunningServer s;
    HttpCall(s.port, "GET", "/");
    EXPECT_EQ(s.last.path, "");
}

// Both ways of sending a body are capped: 4096 bytes with Content-Length, and eight 512-byte
// chunks, also 4096 bytes, are each refused with 413 before the handler runs.
TEST(HttpServer, RefusesOversizedBodiesWhateverTheEncoding) {
    RunningServer s(SmallLimits());
    std::string big(4096, 'x');
    auto a = HttpCall(s.port, "POST", "/api/x", big);
    EXPECT_EQ(a.status, 413);

    std::string chunked =
        "POST /api/x HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal, so "200" announces 512 bytes.
    for (int i = 0; i < 8; ++i) chunked += "200\r\n" + std::string(512, 'y') + "\r\n";
    chunked += "0\r\n\r\n";
    EXPECT_EQ(ParseAnswer(RawExchange(s.port, chunked)).status, 413);
    EXPECT_EQ(s.calls.load(), 0);

    // Within the limit, chunked bodies arrive whole and are not inflated.
    std::string small =
        "POST /api/x HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
        "Content-Encoding: gzip\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    // The Content-Encoding header changes nothing: the handler gets the raw joined chunk data, not
    // decompressed bytes.
    auto ok = ParseAnswer(RawExchange(s.port, small));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(s.last.body, "hello");
}

// A garbage request line, a non-numeric Content-Length and a control byte in the target each get
// 400, and a header block over the 2048-byte limit gets 431. None of them reach the handler.
TEST(HttpServer, MalformedRequestsGet400AndNoHandlerCall) {
    RunningServer s(SmallLimits());
    for (std::string raw : {std::string("GARBAGE\r\n\r\n"),
                            std::string("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n"),
                            std::string("GET /\x01 HTTP/1.1\r\n\r\n")}) {
        auto a = ParseAnswer(RawExchange(s.port, raw));
        EXPECT_EQ(a.status, 400) << raw;
    }
    std::string hugeHeader = "GET / HTTP/1.1\r\nX-Big: " + std::string(4096, 'h') + "\r\n\r\n";
    EXPECT_EQ(ParseAnswer(RawExchange(s.port, hugeHeader)).status, 431);
    EXPECT_EQ(s.calls.load(), 0);
}

// Both requests go out in one write, but only the first is handled. The sleep gives a wrongly
// served second request time to show up in calls.
TEST(HttpServer, SecondRequestOnTheSameConnectionIsNeverRun) {
    RunningServer s;
    std::string two =
        "POST /one HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n"
        "POST /two HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n";
    auto raw = RawExchange(s.port, two);
    EXPECT_EQ(ParseAnswer(raw).status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(s.calls.load(), 1);
    EXPECT_EQ(s.last.path, "/one");
}

// With two slots both held by idle clients, the third call is served only once the 400 ms deadline
// frees a slot, well inside 3 s. The idle clients never finish a request, so calls stays at 1.
TEST(HttpServer, SlowClientIsCutOffAtTheDeadlineAndOthersAreServed) {
    auto limits = SmallLimits();
    limits.maxConnections = 2;
    RunningServer s(limits);
    // Two idle connections fill every slot; a third client waits for one to
    // time out, then gets its answer.
    std::thread idle1([&] { RawExchange(s.port, "GET / HTTP/1.1\r\n", 3000); });
    std::thread idle2([&] { RawExchange(s.port, "", 3000); });
    // Gives the server time to accept both idle connections before the timed call starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    auto a = HttpCall(s.port, "GET", "/later");
    auto waited = std::chrono::steady_clock::now() - start;
    idle1.join();
    idle2.join();
    EXPECT_EQ(a.status, 200);
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_EQ(s.calls.load(), 1);
}

// A second Listen on a bound port throws std::system_error. Stop, called from another thread,
// makes Run return, and Stop on a server that never listened is allowed.
TEST(HttpServer, StopEndsRunAndListenFailsOnBusyPort) {
    THttpServer first([](const TApiRequest&, TApiResponse&) {});
    uint16_t port = FreePort();
    first.Listen(port);
    THttpServer second([](const TApiRequest&, TApiResponse&) {});
    EXPECT_THROW(second.Listen(port), std::system_error);
    std::thread t([&] { first.Run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first.Stop();
    t.join();
    second.Stop();  // never listening: harmless
}

TEST(HttpServer, HeadersUpToTheHeaderLimitAreServedAndLongerOnesGet431) {
    RunningServer s;  // default limits
    THttpServer::Limits defaults;
    // Half the default header limit fits with room to spare, while limit + 1024 bytes below goes
    // past it.
    std::string cookie(defaults.headerLimit / 2, 'c');
    auto a = HttpCall(s.port, "GET", "/api/x", {}, {{"Cookie", cookie}});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(s.calls.load(), 1);
    EXPECT_TRUE(s.last.headers["cookie"] == cookie);

    std::string tooBig = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " +
                         std::string(defaults.headerLimit + 1024, 'h') + "\r\n\r\n";
    EXPECT_EQ(ParseAnswer(RawExchange(s.port, tooBig)).status, 431);
    EXPECT_EQ(s.calls.load(), 1);
}

TEST(HttpServer, StopCutsOffClientsThatAreStillSending) {
    THttpServer::Limits limits;
    limits.readDeadline = std::chrono::hours(1);  // only Stop() can end the idle client
    RunningServer s(limits);
    int idle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(s.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A raw socket is used so the connection stays open past Stop and can be read afterwards.
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const char partial[] = "GET /never-finished HTTP/1.1\r\n";
    // MSG_NOSIGNAL stops a SIGPIPE from ending the test if the server has already closed the
    // socket.
    ASSERT_GT(::send(idle, partial, sizeof partial - 1, MSG_NOSIGNAL), 0);
    // Accepted in order: once this answer is back the idle client is being served.
    EXPECT_EQ(HttpCall(s.port, "GET", "/api/x").status, 200);

    s.server.Stop();
    s.thread.join();  // returns although the idle client never sends more
    char c;
    // A return of 0 (end of stream) or -1 (error) both show that the server closed the connection.
    EXPECT_LE(::recv(idle, &c, 1, 0), 0);  // its connection was closed
    ::close(idle);
    EXPECT_EQ(s.calls.load(), 1);
    // The RunningServer destructor calls Stop and join again, and joining an already joined
    // std::thread throws. A fresh thread that can be joined takes its place.
    s.thread = std::thread([] {});  // the fixture joins once more
}

// Shows that Stop does not cut off a handler that is already running: Run waits for it, and the
// client still gets the full answer.
TEST(HttpServer, StopLetsARequestInFlightFinishAndAnswer) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    THttpServer server([&](const TApiRequest&, TApiResponse& res) {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        res.status = 200;
        res.body = "{\"ok\":true}";
    });
    uint16_t port = FreePort();
    server.Listen(port);
    std::thread run([&] { server.Run(); });
    std::thread client;
    THttpAnswer answer;
    client = std::thread([&] { answer = HttpCall(port, "POST", "/slow", "{}"); });
    {
        std::unique_lock lock(m);
        // Stop must happen strictly while the handler is blocked, so the test waits until the
        // handler has signalled entered.
        cv.wait(lock, [&] { return entered; });
    }
    server.Stop();
    {
        std::lock_guard lock(m);
        // release is set only after Stop has been called, so the handler finishes after shutdown
        // has begun.
        release = true;
    }
    cv.notify_all();
    // This join can return only after the released handler has finished and answered.
    run.join();
    client.join();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "{\"ok\":true}");
}
