// Entry point: open the store, start the API thread, show the interface (or
// serve headless), and on exit shut down in order so the database is
// checkpointed.
#include <csignal>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "api/garage_api_thread.h"
#include "host/host_setup.h"
#include "platform/open_url.h"
#include "store/garage_db.h"

namespace {

constexpr uint16_t kDefaultPort = 19024;

uint16_t StartPort() {
    // MORVEK_PORT moves the first port tried (tests run engines side by side).
    if (const char* p = std::getenv("MORVEK_PORT")) {
        uint16_t port = host::PortFromUrl(std::string(":") + p, 0);
        if (port != 0) return port;
    }
    return kDefaultPort;
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// Blocks until SIGINT, SIGTERM or SIGHUP arrives (they are blocked in every
// thread, so only this wait receives them).
int WaitForStopSignal(const sigset_t& set) {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    return sig;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<std::string> args(argv, argv + argc);
    const std::string exeDir = host::ExeDir();
    if (::chdir(exeDir.c_str()) != 0) {
        std::cerr << "Cannot enter the program folder " << exeDir << "\n";
    }

    std::unique_ptr<TGarageDB> store;
    try {
        store = std::make_unique<TGarageDB>(host::DatabasePath(exeDir));
    } catch (const std::exception& e) {
        std::cerr << "Cannot open the workshop database: " << e.what() << "\n";
        return 1;
    }

    auto api = std::make_unique<TGarageApiThread>(*store, exeDir, StartPort());
    int exitCode = 0;
    try {
        api->Start();
        uint16_t port = api->BoundPort();
        if (port == 0) {
            std::cerr << "No free port between " << StartPort() << " and "
                      << StartPort() + TGarageApiThread::kPortAttempts - 1
                      << ": another program holds them all. The engine cannot serve.\n";
            exitCode = 2;
        } else {
            const std::string url = host::EngineUrlForPort(port);
            bool headless = host::IsHeadlessMode(args, std::getenv("MORVEK_HEADLESS"));
            if (!headless && !HasDisplay()) {
                std::cerr << "No display found: serving without a window.\n";
                headless = true;
            }
            std::cout << "[MorvekCode] Local engine listening at " << url << std::endl;
            if (!headless && !morvek_platform::OpenUrl(url))
                std::cerr << "Could not open the browser; open " << url << " yourself.\n";
            WaitForStopSignal(stopSignals);
            std::cerr << "Stopping: saving the database...\n";
        }
        api->Stop();
        api->Join();
    } catch (const std::exception& e) {
        std::cerr << "Engine error: " << e.what() << "\n";
        exitCode = 1;
    }
    // The thread goes first: it still uses the store until it has ended.
    api.reset();
    store.reset();
    return exitCode;
}
