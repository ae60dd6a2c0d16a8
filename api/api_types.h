// Plain request and response values handed between the HTTP server and the
// dispatcher, so handlers never see the transport.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TApiRequest {
    std::string method;               // as sent, compared case-sensitively
    std::string path;                 // without the query string; "" for the root
    std::string query;                // raw query string, without '?'
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    std::string peerAddress;          // remote IP as text
};

struct TApiResponse {
    int status = 200;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
    std::string body;                 // text or raw bytes
    std::string filePath;             // when set, the body is streamed from this file

    void SetHeader(const std::string& name, const std::string& value) {
        for (auto& h : headers)
            if (h.first == name) { h.second = value; return; }
        headers.emplace_back(name, value);
    }
    std::string Header(const std::string& name) const {
        for (auto& h : headers)
            if (h.first == name) return h.second;
        return {};
    }
};
