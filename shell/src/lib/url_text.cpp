#include "url_text.hpp"

#include <boost/url/parse.hpp>

#include <cctype>

namespace shell {

std::optional<std::string> normalize_url_text(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out.push_back(text[i]);
    auto colon = out.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(out[0])))
        return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        out[i] = static_cast<char>(std::tolower(c));
    }
    return out;
}

bool is_file_url(const std::string& url) { return url.rfind("file:", 0) == 0; }

std::optional<std::filesystem::path> file_url_to_path(const std::string& url) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed || parsed->scheme() != "file") return std::nullopt;
    std::string host = parsed->encoded_host().decode();
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string path = parsed->path();
    if (path.empty() || path[0] != '/') return std::nullopt;
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(path);
}

}  // namespace shell
