// A small loopback HTTP/1.1 server standing in for outside services in
// tests. It records every request and answers through a handler.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvek_fakes {

struct TFakeRequest {
    std::string method;
    std::string target;                         // path and query as sent
    std::map<std::string, std::string> headers; // lower-cased names
    std::string body;
};

struct TFakeResponse {
    TFakeResponse(int s = 200, std::string b = "", std::string type = "application/json",
                  std::vector<std::string> extra = {})
        : status(s), body(std::move(b)), contentType(std::move(type)), extraHeaders(std::move(extra)) {}
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::string> extraHeaders;  // complete "Name: value" lines
};

class TFakeHttpServer {
public:
    using THandler = std::function<TFakeResponse(const TFakeRequest&)>;
    explicit TFakeHttpServer(THandler handler);
    ~TFakeHttpServer();

    uint16_t Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<TFakeRequest> Requests();

private:
    void AcceptLoop();
    void Serve(int fd);

    THandler handler_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<TFakeRequest> requests_;
};

}  // namespace morvek_fakes
