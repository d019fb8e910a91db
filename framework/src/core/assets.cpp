/*
 * Answers page requests from a table of built-in front-end files. serve_asset turns the request
 * path into a table key through resolve_asset_key, which decodes it and tries a few file names,
 * then fetches the body and sets the content type from the key's extension. A path that matches
 * nothing gets the entry page, so an error page appears only when there is no table, no entry page
 * or no readable body.
 */
#include "framework/assets.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace framework {
namespace {

constexpr std::size_t kMaxPath = 2048;
constexpr std::string_view kEntry = "/index.html";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes `in`; nothing when the result could not be a key of the table.
std::optional<std::string> decode_path(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        // Needs two characters after the sign. A broken escape is kept as plain text, so "100%"
        // and "%zz" come through unchanged, while "a%20b" becomes "a b".
        if (c == '%' && i + 2 < in.size()) {
            int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                char d = static_cast<char>(hi * 16 + lo);
                if (d == '/' || d == '\\') return std::nullopt;  // an encoded slash names no file
                out.push_back(d);
                i += 2;
                continue;
            }
        }
        out.push_back(c);
    }
    if (out.find('\0') != std::string::npos) return std::nullopt;
    // No key holds a "." or ".." segment.
    std::size_t start = 0;
    // Runs on the decoded text, so "%2e%2e" is caught like "..". With "a/.." the segments are "a"
    // (0 to 1) and ".." (2 to 4), and the second one refuses the path.
    while (start <= out.size()) {
        std::size_t end = out.find('/', start);
        if (end == std::string::npos) end = out.size();
        std::string_view seg(out.data() + start, end - start);
        if (seg == "." || seg == "..") return std::nullopt;
        start = end + 1;
    }
    return out;
}

std::string ends_lower(std::string_view key) {
    auto slash = key.rfind('/');
    auto dot = key.rfind('.');
    // A dot before the last slash belongs to a folder name: "/v1.2/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string ext(key.substr(dot));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The text enters the markup unescaped, so pass only fixed wording, as serve_asset does.
AssetResponse error_page(int status, std::string reason, const std::string& text) {
    AssetResponse r;
    r.status = status;
    r.reason = std::move(reason);
    r.content_type = "text/html; charset=utf-8";
    r.headers["Content-Type"] = r.content_type;
    r.body = "<!doctype html><meta charset=\"utf-8\"><title>Wexly</title><p>" + text + "</p>\n";
    return r;
}

}  // namespace

std::string content_type_for(std::string_view key) {
    // Keep the size equal to the number of rows: spare rows would hold empty views and match a key
    // without an extension.
    static const std::array<std::pair<std::string_view, std::string_view>, 22> types{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".gif", "image/gif"},
        {".ico", "image/x-icon"},
        {".xml", "application/xml"},
        {".txt", "text/plain; charset=utf-8"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".mp3", "audio/mpeg"},
    }};
    std::string ext = ends_lower(key);
    for (const auto& [e, type] : types)
        if (e == ext) return std::string(type);
    return "application/octet-stream";
}

// The result is a key that lookup() confirmed, or nothing when even the entry page is absent. A
// query string is not cut off here and would count as part of the file name.
std::optional<std::string> resolve_asset_key(const AssetTable& table, std::string_view request_path) {
    auto has = [&](const std::string& key) { return table.lookup(key).has_value(); };
    std::optional<std::string> path;
    if (request_path.size() <= kMaxPath) {
        std::string_view p = request_path;
        // Only one slash is dropped at each end: "/docs/" becomes "docs", and "/" becomes empty
        // and then index.html.
        if (!p.empty() && p.back() == '/') p.remove_suffix(1);
        path = decode_path(p);
        if (path && !path->empty() && path->front() == '/') path->erase(0, 1);
    }
    if (path) {
        if (path->empty()) *path = "index.html";
        // The first hit wins, so for "docs" the file /docs.html is preferred to /docs/index.html.
        for (const char* suffix : {"", ".html", "/index.html"}) {
            std::string key = "/" + *path + suffix;
            if (has(key)) return key;
        }
    }
    // Overlong, refused and unknown paths all end here, which lets the front end handle its own
    // routes.
    if (has(std::string(kEntry))) return std::string(kEntry);
    return std::nullopt;
}

AssetResponse serve_asset(const AssetTable* table, std::string_view request_path) {
    if (!table) return error_page(404, "Not Found", "This build holds no front-end files.");
    auto key = resolve_asset_key(*table, request_path);
    if (!key) return error_page(404, "Not Found", "This build holds no front-end files.");
    auto body = table->get(*key);
    // The key was found by lookup(), so a failing get() is reported as a damaged file, not a
    // missing one.
    if (!body) return error_page(500, "Internal Server Error", "A front-end file of this build is damaged.");
    AssetResponse r;
    r.key = *key;
    r.content_type = content_type_for(*key);
    r.headers["Content-Type"] = r.content_type;
    r.body = std::move(*body);
    return r;
}

}  // namespace framework
