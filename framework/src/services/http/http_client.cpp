/*
 * Performs one blocking HTTP request on a fresh libcurl handle and collects the answer in a
 * Response. While curl_easy_perform runs, libcurl hands header lines to on_header and body data to
 * on_body, which share a Transfer that lives on the stack of send. A transfer failure is reported
 * through the error text, whereas an HTTP status such as 404 counts as an answer.
 */
#include "http_client.hpp"

#include <curl/curl.h>

#include <map>
#include <mutex>

namespace framework::http {
namespace {

// Borrows the request and response for the length of one send; length is the announced body size,
// or empty while unknown.
struct Transfer {
    const Request* request;
    Response* response;
    std::optional<std::uint64_t> length;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    t->response->body.append(data, n);
    // The callback gets the size of this chunk, not a running total. The body is still gathered in
    // memory as well.
    if (t->request->on_chunk) t->request->on_chunk(n, t->length);
    // libcurl aborts the transfer when the returned count differs from what it passed in.
    return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after a redirect or 100 Continue): forget the previous answer's headers.
        t->length.reset();
        auto first = line.find(' ');
        auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason is "Not Found".
        // "HTTP/2 200" has no second space and gives an empty reason.
        t->response->reason = second == std::string::npos ? std::string() : line.substr(second + 1);
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Header names are case-insensitive. The unsigned cast matters because tolower is
        // undefined for negative char values.
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "content-length") {
            try {
                // stoull skips the space after the colon; text that is not a number throws, and
                // the length then counts as unknown.
                t->length = std::stoull(line.substr(colon + 1));
            } catch (...) {
                t->length.reset();
            }
        }
    }
    return n;
}

void global_init() {
    static std::once_flag once;
    // Runs the process-wide set-up once, even when several threads send their first request
    // together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Response send(const Request& request) {
    global_init();
    Response response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "could not start an HTTP transfer";
        return response;
    }
    Transfer transfer{&request, &response, std::nullopt};
    char error[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is held to the same two schemes, so a server cannot send the client on to a file
    // URL.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for its time-outs, which matters in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "wexly-desktop");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    if (request.timeout) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    if (request.stall_timeout) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The option takes whole seconds: 2500 ms becomes 2, and 400 ms would become 0, which
        // switches the check off, hence the minimum of 1.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(request.stall_timeout->count() / 1000)));
    }
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy this buffer, so the request must stay unchanged until the transfer
        // ends. The explicit size lets the body contain NUL bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) {
        // The buffer holds the more detailed message, but libcurl does not fill it for each
        // failure.
        response.error = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
    } else {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    }
    // The list must outlive the transfer, since the handle only points to it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

// A code in the table ignores the server's wording. Code 299 with reason "Custom" gives "299
// Custom", and without a reason just "299".
std::string status_text(long status, const std::string& server_reason) {
    static const std::map<long, const char*> reasons = {
        {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {204, "No Content"},
        {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
        {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
        {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"},
        {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {408, "Request Timeout"}, {409, "Conflict"},
        {410, "Gone"}, {413, "Payload Too Large"}, {415, "Unsupported Media Type"}, {429, "Too Many Requests"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"},
    };
    std::string text = std::to_string(status);
    if (auto it = reasons.find(status); it != reasons.end()) return text + " " + it->second;
    if (!server_reason.empty()) return text + " " + server_reason;
    return text;
}

}  // namespace framework::http
