#include "tests/support/loopback_http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace testsupport {

std::string RawExchange(uint16_t port, const std::string& bytes, int timeoutMs, bool endOfInput) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return {};
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE. A
        // short or failed send stops the writing, but reading still runs.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    // Closing the write side lets the server see the end of input.
    if (endOfInput) ::shutdown(fd, SHUT_WR);
    std::string out;
    // One deadline covers the whole read, so many slow pieces cannot stretch it past timeoutMs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[16384];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means the server closed the connection, the normal end of a Connection: close
        // reply.
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

THttpAnswer ParseAnswer(const std::string& raw) {
    THttpAnswer a;
    std::size_t headEnd = raw.find("\r\n\r\n");
    if (raw.compare(0, 5, "HTTP/") != 0 || headEnd == std::string::npos) return a;
    std::size_t sp = raw.find(' ');
    // The status is the number after the first space, e.g. 404 from "HTTP/1.1 404 Not Found".
    a.status = std::atoi(raw.c_str() + sp + 1);
    std::size_t pos = raw.find("\r\n") + 2;
    while (pos < headEnd) {
        std::size_t eol = raw.find("\r\n", pos);
        std::string line = raw.substr(pos, eol - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            // Names are lower-cased for lookup, and a repeated header keeps its last value.
            a.headers[name] = value;
        }
        pos = eol + 2;
    }
    std::string body = raw.substr(headEnd + 4);
    auto te = a.headers.find("transfer-encoding");
    if (te != a.headers.end() && te->second.find("chunked") != std::string::npos) {
        std::string plain;
        std::size_t p = 0;
        while (p < body.size()) {
            std::size_t eol = body.find("\r\n", p);
            if (eol == std::string::npos) break;
            // Each chunk is a hex size line, then that many bytes and a CRLF.
            // "5\r\nhello\r\n0\r\n\r\n" decodes to "hello" and ends at the zero-size chunk.
            std::size_t len = std::strtoul(body.substr(p, eol - p).c_str(), nullptr, 16);
            if (len == 0) break;
            plain += body.substr(eol + 2, len);
            p = eol + 2 + len + 2;
        }
        body = plain;
    }
    a.body = body;
    return a;
}

THttpAnswer HttpCall(uint16_t port, const std::string& method, const std::string& target,
                     const std::string& body, const std::map<std::string, std::string>& headers) {
    std::string req = method + " " + target + " HTTP/1.1\r\n";
    bool hasHost = false;
    for (const auto& [k, v] : headers) {
        std::string lower = k;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // A caller's Host header, in any letter case, replaces the default one.
        if (lower == "host") hasHost = true;
        req += k + ": " + v + "\r\n";
    }
    if (!hasHost) req += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // Connection: close makes the server end the reply by closing, so RawExchange returns then
    // rather than after the 15000 ms limit.
    req += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    req += body;
    return ParseAnswer(RawExchange(port, req, 15000));
}

}  // namespace testsupport
