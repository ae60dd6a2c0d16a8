// The engine's HTTP/1.1 server: one listening socket on all IPv4 interfaces,
// one thread per connection, one request per connection. Only bytes move
// here; the request handler sees plain TApiRequest/TApiResponse values.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "api/api_types.h"

class THttpServer {
public:
    using Handler = std::function<void(const TApiRequest&, TApiResponse&)>;

    struct Limits {
        std::size_t bodyLimit = 8u * 1024 * 1024;  // a logo data URI must fit
        std::size_t headerLimit = 32u * 1024;
        std::chrono::milliseconds readDeadline{15000};   // whole request, not per read
        std::chrono::milliseconds writeDeadline{60000};  // whole answer
        int maxConnections = 64;                          // bounds the thread count
        int backlog = 256;
    };

    explicit THttpServer(Handler handler);
    THttpServer(Handler handler, Limits limits);
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // Binds 0.0.0.0:port and listens. Throws std::system_error when the port
    // cannot be bound (typically: in use).
    void Listen(uint16_t port);
    // Runs the accept loop until Stop(); then lets requests already in the
    // handler finish and answer, cuts off clients still sending or not
    // reading, and returns once no connection is left.
    void Run();
    // Safe from any thread, and when nothing is listening.
    void Stop();
    bool Active() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};
