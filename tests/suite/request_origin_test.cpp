/*
 * Checks CheckRequestOrigin against a table of Host and Origin header pairs. Loopback,
 * private-network and this machine's own host name pass, and so does a request with no Host
 * header. An Origin that differs from the Host, including by port or by being "null", gets 403. A
 * host name not recognised gets 421. Each refusal has its own fixed JSON error body.
 */
#include "platform/host_name.h"
#include "suite_fixture.h"

using TRequestOrigin = TSuiteFixture;

TEST_F(TRequestOrigin, RefusesCrossSiteAndUnknownHosts) {
    std::string own = morvek_platform::HostName();
    struct {
        std::string host;    // "-": no Host header
        std::string origin;  // "-": no Origin header
        int status;          // 0: passes
    } cases[] = {
        {"127.0.0.1:19024", "-", 0},
        {"127.0.0.1:19024", "http://127.0.0.1:19024", 0},
        {"192.168.1.20:19024", "http://192.168.1.20:19024", 0},
        {"LOCALHOST:19024", "http://localhost:19024", 0},
        {"[::1]:19024", "-", 0},
        {own + ":19024", "-", 0},
        {own + ".local", "-", 0},
        {"-", "-", 0},
        {"127.0.0.1:19024", "http://evil.example", 403},
        {"127.0.0.1:19024", "http://127.0.0.1:19025", 403},
        {"127.0.0.1:19024", "null", 403},
        {"evil.example:19024", "-", 421},
        {"rebind.attacker.test", "http://rebind.attacker.test", 421},
        {"[not-v6]:19024", "-", 421},
    };
    // Headers are keyed by lower-case names. Host matching ignores letter case, accepts a
    // bracketed IPv6 loopback, and accepts the own host name with a .local suffix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host + " / " + c.origin);
        std::map<std::string, std::string> headers;
        if (c.host != "-") headers["host"] = c.host;
        if (c.origin != "-") headers["origin"] = c.origin;
        int status = 0;
        std::string body;
        bool passed = manager->CheckRequestOrigin(headers, status, body);
        // An origin on port 19025 against a host on 19024 counts as cross-site, so the port is
        // part of the comparison.
        if (c.status == 0) {
            EXPECT_TRUE(passed) << body;
            continue;
        }
        ASSERT_FALSE(passed);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(body, c.status == 403 ? R"({"ok":false,"error":"Cross-site request refused."})"
                                        : R"({"ok":false,"error":"Unknown host name."})");
    }
}
