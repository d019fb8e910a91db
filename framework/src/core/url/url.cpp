// URL texts: clean-up, schemes, the rule for opening addresses, and file URLs.

#include "framework/url.hpp"

#include <cctype>

namespace framework {

namespace {

bool scheme_char(unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> clean_url_text(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out.push_back(text[i]);
    // Must follow the clean-up, since a line break inside the scheme would make it invalid.
    // Lower-casing keeps the length, so the result can replace the original prefix.
    std::string scheme = url_scheme(out);
    if (scheme.empty()) return std::nullopt;
    out.replace(0, scheme.size(), scheme);
    return out;
}

std::string url_scheme(std::string_view url) {
    auto colon = url.find(':');
    // The tests for a missing or leading colon come first and prove that url[0] exists.
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        if (!scheme_char(static_cast<unsigned char>(c))) return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

// Asking for two letters keeps a drive path such as "C:\dir" from counting as a URL with scheme
// "c".
bool has_url_scheme(std::string_view text) { return url_scheme(text).size() >= 2; }

namespace {

struct OpenableScheme {
    const char* name;
    bool external;  // may also go to the system browser through open_url_external
};
constexpr OpenableScheme kOpenable[] = {{"http", true}, {"https", true}, {"mailto", true}, {"tel", false}};

Status check_scheme(std::string_view url, bool external) {
    std::string scheme = url_scheme(url);
    for (const auto& s : kOpenable)
        if (scheme == s.name && (s.external || !external)) return Status::success();
    return Status::failure("refused to open URL with scheme " + scheme);
}

}  // namespace

const std::vector<std::string>& openable_url_schemes() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& s : kOpenable) out.push_back(s.name);
        return out;
    }();
    return names;
}

Status check_open_url(std::string_view url) { return check_scheme(url, false); }

Status check_external_url(std::string_view url) { return check_scheme(url, true); }

bool is_file_url(std::string_view url) { return url_scheme(url) == "file"; }

std::optional<std::filesystem::path> file_url_to_path(std::string_view text) {
    auto url = parse_web_url(text);
    if (!url || url->scheme != "file" || (url->host && !url->host->empty() && *url->host != "localhost"))
        return std::nullopt;
    std::string path;
    for (const auto& segment : url->path) {
        path.push_back('/');
        for (std::size_t i = 0; i < segment.size(); ++i) {
            if (segment[i] != '%') {
                path.push_back(segment[i]);
                continue;
            }
            // Both digits must lie inside the segment. -1 in `hi` carries over to `lo`, so one
            // test covers a cut-off escape and a bad digit in either place.
            int hi = i + 2 < segment.size() ? hex_value(segment[i + 1]) : -1;
            int lo = hi >= 0 ? hex_value(segment[i + 2]) : -1;
            if (lo < 0) return std::nullopt;  // not an escape: the text is no file URL of a path
            char c = static_cast<char>(hi * 16 + lo);
            // An encoded "/" would change which folders the path goes through; a NUL ends it early.
            if (c == '/' || c == '\0') return std::nullopt;
            path.push_back(c);
            i += 2;
        }
    }
    if (path.empty()) path = "/";
    return std::filesystem::path(path);
}

std::string file_url_of(const std::filesystem::path& absolute) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : absolute.native()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace framework
