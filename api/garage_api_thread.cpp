/*
 * Runs the HTTP server on its own thread and routes each of its requests. Start launches Execute,
 * which builds a server per attempt under serverMutex_, moves port_ up by one when binding fails,
 * and publishes the outcome through SettleBinding so that BoundPort callers wake. Stop sets
 * stopRequested_ and stops whichever server exists; Execute checks the flag before each attempt.
 * HandleRequest tries the manager's origin check and suite routes first, then the interface files,
 * then the workshop routes under requestLock_. The destructor stops and joins the thread before it
 * releases the server and the manager.
 */
#include "api/garage_api_thread.h"

#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <stdexcept>

#include "api/http_server.h"
#include "api/json_body.h"
#include "api/workshop_routes.h"
#include "store/garage_db.h"
#include "suite/core/morvek_manager.h"

namespace {
const char* kAppSlug = "morvek-garage-auto";
const char* kDisplayName = "Morvek Garage: Auto & Wash";

// Appends '/' only when it is missing, so "data" and "data/" both become "data/" and the "ui/..."
// names join correctly; an empty folder becomes "/".
std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

TGarageApiThread::TGarageApiThread(TGarageDB& store, const std::string& baseFolder, uint16_t port)
    : store_(store), baseFolder_(WithTrailingSlash(baseFolder)), port_(port) {
    manager_ = std::make_unique<TMorvekManager>(kAppSlug, kDisplayName, baseFolder_, port);
    manager_->StartBackground();
}

// The thread is joined before the server goes, so Run has returned and the handler, which uses
// manager_, cannot run while the manager is destroyed.
TGarageApiThread::~TGarageApiThread() {
    Stop();
    Join();
    {
        std::lock_guard lock(serverMutex_);
        server_.reset();
    }
    if (manager_) {
        manager_->RunPendingUpdate();
        manager_.reset();
    }
}

void TGarageApiThread::Start() {
    // Does nothing while a thread is still joinable.
    if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void TGarageApiThread::Stop() {
    std::lock_guard lock(serverMutex_);
    stopRequested_ = true;
    // Under serverMutex_, so it cannot race Execute while server_ is being replaced.
    if (server_) server_->Stop();
}

void TGarageApiThread::Join() {
    if (thread_.joinable()) thread_.join();
}

uint16_t TGarageApiThread::BoundPort() {
    std::unique_lock lock(bindMutex_);
    // Blocks until Execute calls SettleBinding; with no thread started it waits indefinitely.
    bindSettled_.wait(lock, [&] { return bindDone_; });
    return boundPort_;
}

void TGarageApiThread::SettleBinding(uint16_t port) {
    std::lock_guard lock(bindMutex_);
    bindDone_ = true;
    boundPort_ = port;
    bindSettled_.notify_all();
}

void TGarageApiThread::Execute() {
    // Replacing server_ destroys the previous attempt's server and closes its socket. Example:
    // start 8080, 8080 busy, 8081 free gives bound port 8081; sixteen attempts cover 8080 to 8095.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        THttpServer* server = nullptr;
        {
            std::lock_guard lock(serverMutex_);
            if (stopRequested_) break;
            server_ = std::make_unique<THttpServer>(
                [this](const TApiRequest& req, TApiResponse& res) { HandleRequest(req, res); });
            server = server_.get();
        }
        try {
            // Past 65535 the counter wraps to 0, which would mean "any port".
            if (port_.load() == 0) throw std::runtime_error("no port left");
            server->Listen(port_.load());
        } catch (const std::exception&) {
            // The uint16_t counter wraps from 65535 to 0, which the check above rejects on the
            // next attempt.
            port_.fetch_add(1);  // busy: try the next port up
            continue;
        }
        // Settled before Run blocks, so BoundPort callers wake while the server is serving.
        SettleBinding(port_.load());
        {
            std::lock_guard lock(serverMutex_);
            if (stopRequested_) server->Stop();
        }
        server->Run();
        return;
    }
    // Reached when every attempt failed or a stop came first; 0 tells BoundPort callers that
    // nothing is served.
    SettleBinding(0);
}

void TGarageApiThread::ServeFile(TApiResponse& response, const std::string& path,
                                 const std::string& contentType) {
    struct stat st {};
    // A missing path and a non-regular file such as a directory both give 404; resetting the
    // response also drops headers set earlier.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        response = TApiResponse{};
        response.status = 404;
        response.body = "Not found";
        return;
    }
    response.status = 200;
    response.contentType = contentType;
    response.SetHeader("Connection", "close");
    // The prefix test runs on the lower-cased type, so fonts are cached for a day and everything
    // else is revalidated.
    response.SetHeader("Cache-Control", TGarageDB::LowerAscii(contentType).rfind("font/", 0) == 0
                                            ? "public, max-age=86400"
                                            : "no-cache");
    response.body.clear();
    // The body stays empty because the server streams the file named here.
    response.filePath = path;
}

void TGarageApiThread::HandleRequest(const TApiRequest& request, TApiResponse& response) {
    if (manager_) {
        // Cross-site and host-name checks come before anything else.
        int status = 200;
        std::string body;
        // A rejected origin is answered with the manager's own status and body.
        if (!manager_->CheckRequestOrigin(request.headers, status, body)) {
            api::SendJson(response, status, body);
            return;
        }
        std::string contentType = "application/json; charset=utf-8";
        body.clear();
        status = 200;
        bool handled = false;
        try {
            // A false result means the suite does not own the path, and the request falls through;
            // suite requests run without requestLock_.
            handled = manager_->HandleSuiteRequest(request.method, request.path, request.query,
                                                   request.body, contentType, body, status);
        } catch (const std::exception& e) {
            api::SendJson(response, 500, api::ErrorBody(e.what()));
            return;
        }
        if (handled) {
            response.status = status;
            response.contentType = contentType;
            response.SetHeader("Connection", "close");
            response.SetHeader("Cache-Control", "no-cache");
            response.body = std::move(body);
            return;
        }
    }

    try {
        // The server turns "/" into "", so the root is matched as "/" again here.
        const std::string path = request.path.empty() ? std::string("/") : request.path;
        if (request.method == "GET" && (path == "/" || path == "/index.html")) {
            ServeFile(response, baseFolder_ + "ui/index.html", "text/html; charset=utf-8");
            return;
        }
        if (request.method == "GET" && path == "/fonts/fontawesome.ttf") {
            ServeFile(response, baseFolder_ + "ui/fontawesome.ttf", "font/ttf");
            return;
        }
        // One workshop request at a time: the store has no lock of its own.
        std::lock_guard lock(requestLock_);
        api::TRouteContext ctx{store_, baseFolder_, request, response};
        api::DispatchWorkshopRoute(ctx, path);
    } catch (const std::exception& e) {
        api::SendJson(response, 500, api::ErrorBody(e.what()));
    } catch (...) {
        // Throws of types not derived from std::exception get a generic message.
        api::SendJson(response, 500, api::ErrorBody("Unexpected error."));
    }
}
