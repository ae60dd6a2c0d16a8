// A minimal blocking HTTP/1.1 client for tests: talks only to 127.0.0.1.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace testsupport {

struct THttpAnswer {
    int status = 0;                              // 0 when no answer came
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

// Sends raw bytes and reads until the server closes (or the timeout ends).
// With `endOfInput` the sending side is shut after the bytes, so the server
// sees the end of an unfinished request at once.
std::string RawExchange(uint16_t port, const std::string& bytes, int timeoutMs = 5000,
                        bool endOfInput = false);

// One request with Content-Length; "Host: 127.0.0.1:<port>" unless given.
THttpAnswer HttpCall(uint16_t port, const std::string& method, const std::string& target,
                     const std::string& body = {},
                     const std::map<std::string, std::string>& headers = {});

// Splits a raw answer into status, headers and (de-chunked) body.
THttpAnswer ParseAnswer(const std::string& raw);

}  // namespace testsupport
