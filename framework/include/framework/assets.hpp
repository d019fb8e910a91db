#pragma once
// Serving the embedded front-end files under the application's own scheme: which key answers a
// request path, with which content type.

#include "framework/config.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

struct AssetResponse {
    int status = 200;
    std::string reason = "OK";
    std::string key;           // the key served ("/index.html"); empty for error pages
    std::string content_type;
    std::map<std::string, std::string> headers;  // holds "Content-Type" as well
    std::string body;
};

// The content type of a key by its extension (".wasm" → "application/wasm" …).
std::string content_type_for(std::string_view key);

// The key that answers `request_path` (the URL path, still percent-encoded): one trailing "/" dropped,
// escapes decoded, "" → "index.html", then the path, path + ".html", path + "/index.html", and last
// "/index.html". Paths that cannot name a key (encoded slashes, NUL, "..", overlong) go straight to
// the entry page. Nothing when not even the entry page exists.
std::optional<std::string> resolve_asset_key(const AssetTable& table, std::string_view request_path);

// The whole answer to a request: the file's plain bytes with its content type, or a plain error page
// when the table has no entry page (404) or the stored stream is damaged (500).
AssetResponse serve_asset(const AssetTable* table, std::string_view request_path);

}  // namespace framework
