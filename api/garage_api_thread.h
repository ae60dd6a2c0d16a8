// TGarageApiThread: owns the HTTP server, the request lock and the suite
// manager; binds the first free port of sixteen and dispatches requests.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "api/api_types.h"

class TGarageDB;
class THttpServer;
class TMorvekManager;

class TGarageApiThread {
public:
    static constexpr int kPortAttempts = 16;

    // Created idle; Start() runs the thread body.
    TGarageApiThread(TGarageDB& store, const std::string& baseFolder, uint16_t port);
    ~TGarageApiThread();
    TGarageApiThread(const TGarageApiThread&) = delete;
    TGarageApiThread& operator=(const TGarageApiThread&) = delete;

    void Start();
    // Switches the server off; safe from any thread and when nothing listens.
    void Stop();
    // Waits until the thread body has ended.
    void Join();

    // The port being tried or served (advances while busy ports are skipped).
    uint16_t Port() const { return port_.load(); }
    // Waits until binding has settled: the bound port, or 0 when none of the
    // sixteen ports could be bound.
    uint16_t BoundPort();

    const std::string& BaseFolder() const { return baseFolder_; }
    TMorvekManager* Manager() { return manager_.get(); }

    // The whole dispatcher: suite router, static interface files, then the
    // workshop routes under the request lock.
    void HandleRequest(const TApiRequest& request, TApiResponse& response);

    static void ServeFile(TApiResponse& response, const std::string& path,
                          const std::string& contentType);

private:
    void Execute();
    void SettleBinding(uint16_t port);

    TGarageDB& store_;
    std::string baseFolder_;
    std::atomic<uint16_t> port_;
    std::mutex requestLock_;
    std::unique_ptr<TMorvekManager> manager_;

    std::mutex serverMutex_;
    std::unique_ptr<THttpServer> server_;
    bool stopRequested_ = false;
    std::thread thread_;

    std::mutex bindMutex_;
    std::condition_variable bindSettled_;
    bool bindDone_ = false;
    uint16_t boundPort_ = 0;
};
