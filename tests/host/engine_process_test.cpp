// Starts the real executable in a temporary application folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "tests/support/free_port.h"
#include "tests/support/loopback_http_client.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Owns one child process running a copy of the executable in its own temporary folder, with the
// child's stdout piped back. The destructor kills a child that is still running with SIGKILL,
// closes the pipe and removes the folder.
struct Engine {
    pid_t pid = -1;
    int out = -1;
    std::string stdoutText;
    fs::path dir;

    Engine(uint16_t port, std::vector<std::string> extraArgs = {"--headless"}) {
        // The folder name carries the test's pid and the port, so separate runs and the two tests
        // here each get their own folder; anything left from an earlier run is removed first.
        dir = fs::temp_directory_path() /
              ("engine-" + std::to_string(::getpid()) + "-" + std::to_string(port));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The copy makes dir the application folder, and the tests look for data/ and ui/ there.
        fs::copy_file(MORVEK_EXE, dir / "morvek-garage");
        fs::permissions(dir / "morvek-garage", fs::perms::owner_all);
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid = ::fork();
        // In the child, stdout goes into the pipe, the port comes in through MORVEK_PORT and both
        // display variables are cleared; if execv fails the child exits with 127.
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::setenv("MORVEK_PORT", std::to_string(port).c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            std::string exe = (dir / "morvek-garage").string();
            // argv[0] is the copied path, followed by extraArgs, which default to "--headless".
            std::vector<char*> argv{exe.data()};
            for (auto& a : extraArgs) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent keeps only the read end; because its copy of the write end is closed, read
        // returns 0 once the child exits, and WaitForBanner then gives "".
        out = fds[0];
    }
    // Waits for the banner line; answers the URL it names, "" on exit/time-out.
    std::string WaitForBanner() {
        const std::string marker = "[MorvekCode] Local engine listening at ";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buf[512];
        // Reads in 200 ms polls for up to 20 s. Output builds up in stdoutText, so a banner split
        // across reads is still found, and the URL between the marker and the newline is returned.
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 200) > 0) {
                ssize_t n = ::read(out, buf, sizeof buf);
                if (n <= 0) return "";
                stdoutText.append(buf, static_cast<std::size_t>(n));
                auto at = stdoutText.find(marker);
                auto eol = stdoutText.find('\n', at);
                if (at != std::string::npos && eol != std::string::npos)
                    return stdoutText.substr(at + marker.size(), eol - at - marker.size());
            }
        }
        return "";
    }
    int StopAndWait(int sig = SIGTERM) {
        if (pid > 0) ::kill(pid, sig);
        return Wait();
    }
    // Exit codes are mapped shell-style: a normal exit gives its code and a signal gives 128 plus
    // its number, so SIGKILL gives 137. pid is reset so that neither a later call nor the
    // destructor waits again.
    int Wait() {
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~Engine() {
        if (pid > 0) StopAndWait(SIGKILL);
        if (out >= 0) ::close(out);
        fs::remove_all(dir);
    }
};

// Takes a port away from the engine. It binds on INADDR_ANY, which covers loopback as well, and
// returns -1 when the port cannot be bound.
int Listener(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Counts how many of the six expected tables exist, opening the file read-only; it gives -1 when
// the query yields no row.
int CountTables(const fs::path& db) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN "
                       "('settings','vehicles','mechanics','parts','job_cards','wash_tickets')",
                       -1, &st, nullptr);
    int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(h);
    return n;
}

}  // namespace

TEST(EngineProcess, ServesHeadlessAndCheckpointsOnSigterm) {
    uint16_t port = FreePort(16);
    Engine engine(port);
    ASSERT_EQ(engine.WaitForBanner(), "http://127.0.0.1:" + std::to_string(port) + "/");

    auto missing = HttpCall(port, "GET", "/api/no-such-route");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "{\"ok\":false,\"error\":\"Route not found.\"}");
    EXPECT_EQ(missing.headers["content-type"], "application/json; charset=utf-8");
    EXPECT_EQ(missing.headers["cache-control"], "no-cache");

    // Before ui/ exists the root gives 404. Files created while the engine runs are then served,
    // so the ui folder is looked up on each request.
    EXPECT_EQ(HttpCall(port, "GET", "/").status, 404);  // no ui/ yet
    fs::create_directories(engine.dir / "ui");
    std::ofstream(engine.dir / "ui" / "index.html") << "<!doctype html><title>counter</title>";
    std::ofstream(engine.dir / "ui" / "fontawesome.ttf") << "font";
    for (const char* path : {"/", "/index.html"}) {
        auto page = HttpCall(port, "GET", path);
        EXPECT_EQ(page.status, 200) << path;
        EXPECT_EQ(page.body, "<!doctype html><title>counter</title>");
        EXPECT_EQ(page.headers["content-type"], "text/html; charset=utf-8");
        EXPECT_EQ(page.headers["cache-control"], "no-cache");
    }
    // The /fonts/ path serves the font from ui/ with a one-day public cache, unlike the no-cache
    // pages.
    auto font = HttpCall(port, "GET", "/fonts/fontawesome.ttf");
    EXPECT_EQ(font.headers["content-type"], "font/ttf");
    EXPECT_EQ(font.headers["cache-control"], "public, max-age=86400");

    fs::path db = engine.dir / "data" / "garage_auto.sqlite3";
    EXPECT_TRUE(fs::exists(db));
    // A clean exit on SIGTERM, all six tables present and an absent or empty WAL file together
    // show the engine checkpointed before leaving.
    EXPECT_EQ(engine.StopAndWait(SIGTERM), 0);
    EXPECT_EQ(CountTables(db), 6);
    fs::path wal = db.string() + "-wal";
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
}

TEST(EngineProcess, MovesUpFromABusyPortAndGivesUpWhenAllSixteenAreTaken) {
    uint16_t port = FreePort(17);
    int busy = Listener(port);
    ASSERT_GE(busy, 0);
    {
        Engine engine(port);
        EXPECT_EQ(engine.WaitForBanner(), "http://127.0.0.1:" + std::to_string(port + 1) + "/");
        EXPECT_EQ(engine.StopAndWait(SIGINT), 0);
    }
    std::vector<int> held{busy};
    // With port through port+15 all held, the engine prints no banner and exits with 2; a port
    // that cannot be bound gives -1, which the close loop skips.
    for (int i = 1; i < 16; ++i) held.push_back(Listener(static_cast<uint16_t>(port + i)));
    {
        Engine engine(port);
        EXPECT_EQ(engine.WaitForBanner(), "");
        EXPECT_EQ(engine.Wait(), 2);  // no bindable port
    }
    for (int fd : held)
        if (fd >= 0) ::close(fd);
}
