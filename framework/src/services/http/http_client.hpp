#pragma once
// A small blocking HTTP client on libcurl for the services (updater, error reports).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace framework::http {

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    // Whole-transfer limit; for long downloads use `stall_timeout` instead.
    std::optional<std::chrono::milliseconds> timeout;
    // Connection set-up limit, and the longest time without any data once connected.
    std::chrono::milliseconds connect_timeout{10000};
    std::optional<std::chrono::milliseconds> stall_timeout;
    // Called for each chunk of the body with its length and the announced Content-Length.
    std::function<void(std::size_t, std::optional<std::uint64_t>)> on_chunk;
};

struct Response {
    long status = 0;
    std::string reason;  // the status line's reason phrase, when the server sent one
    std::string body;
    std::string error;   // transfer failure; empty when an answer came
};

Response send(const Request& request);

// "404 Not Found": the code with its standard reason phrase (or the server's, for other codes).
std::string status_text(long status, const std::string& server_reason);

}  // namespace framework::http
