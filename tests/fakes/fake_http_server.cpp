#include "tests/fakes/fake_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace morvek_fakes {
namespace {
// Header names are stored through this so a lookup such as "content-length" matches whatever case
// the client sent; the cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Codes not listed get the generic phrase, so status 201 goes out as "HTTP/1.1 201 Status".
const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}
}  // namespace

TFakeHttpServer::TFakeHttpServer(THandler handler) : handler_(std::move(handler)) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back into port_.
    addr.sin_port = 0;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 16) != 0)
        throw std::runtime_error("fake server: cannot listen");
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread is started last, so AcceptLoop only runs once the socket listens and port_ is
    // set.
    thread_ = std::thread([this] { AcceptLoop(); });
}

TFakeHttpServer::~TFakeHttpServer() {
    // stop_ has to be set before the join, or the join would wait forever; the loop notices it
    // after at most one 50 ms poll or once the current Serve returns.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listenFd_);
}

std::vector<TFakeRequest> TFakeHttpServer::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void TFakeHttpServer::AcceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Because Serve runs on this thread, a second client waits in the backlog of 16 until the
        // first has been answered and closed.
        Serve(fd);  // one connection at a time is enough for tests
        close(fd);
    }
}

void TFakeHttpServer::Serve(int fd) {
    std::string data;
    char buf[4096];
    size_t headerEnd;
    // If the peer closes before the blank line arrives, the request is neither answered nor
    // recorded.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
    }
    TFakeRequest req;
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // For "GET /a?b=1 HTTP/1.1", s1 is 3 and s2 is 10, so target is substr(4, 6), which is
    // "/a?b=1".
    size_t s1 = first.find(' '), s2 = first.rfind(' ');
    req.method = first.substr(0, s1);
    req.target = first.substr(s1 + 1, s2 - s1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            // Only leading spaces are stripped from the value, and a repeated header name keeps
            // the last value.
            req.headers[Lower(line.substr(0, colon))] = value;
        }
        pos = end + 2;
    }
    size_t length = 0;
    // Without the header, or with a non-numeric value, strtoul gives 0 and the body is just the
    // bytes already read past the head.
    if (auto it = req.headers.find("content-length"); it != req.headers.end())
        length = std::strtoul(it->second.c_str(), nullptr, 10);
    req.body = data.substr(headerEnd + 4);
    while (req.body.size() < length) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.body.append(buf, static_cast<size_t>(n));
    }
    // The handler runs outside the lock, and the request is recorded only after it returns.
    TFakeResponse res = handler_(req);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req);
    }
    std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
    if (!res.contentType.empty()) out += "Content-Type: " + res.contentType + "\r\n";
    for (const auto& h : res.extraHeaders) out += h + "\r\n";
    // Content-Length is the body size even for HEAD, whose body is then left out.
    out += "Content-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (req.method != "HEAD") out += res.body;
    size_t sent = 0;
    while (sent < out.size()) {
        // MSG_NOSIGNAL turns a departed peer into an error return rather than SIGPIPE; short sends
        // are resumed from sent.
        ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace morvek_fakes
