#pragma once
// URLs in one place: the clean-up of URL texts the system hands over, parsing and serialising as
// web browsers do (the URL Standard's basic parser, for absolute URLs), which addresses may be
// opened in the user's default application, and file URLs to paths and back.
//
// Hosts of special schemes that are not ASCII are converted with a plain lower-casing and
// Punycode per label; the full Unicode IDNA mapping is not applied.

#include "framework/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct WebUrl {
    std::string scheme;                // lower-cased, without ":"
    std::string username, password;    // percent-encoded
    std::optional<std::string> host;   // serialised ("example.com", "[::1]", "1.2.3.4", opaque text); may be ""
    std::optional<std::uint16_t> port; // absent when missing or the scheme's default
    bool opaque_path = false;
    std::vector<std::string> path;     // segments; one element holding the whole path when opaque
    std::optional<std::string> query, fragment;

    bool special() const;
    // The serialisation ("href").
    std::string href() const;
};

// Parses `input` as an absolute URL; nothing when it is not one (or is not valid UTF-8).
std::optional<WebUrl> parse_web_url(std::string_view input);

// The URL Standard's pre-processing: leading and trailing C0 controls and spaces trimmed, tabs and
// newlines removed, the scheme lower-cased. Nothing when the text has no valid scheme.
std::optional<std::string> clean_url_text(std::string_view text);

// Lower-cased scheme of `url` (the text before the first ':'), or empty when it has none.
std::string url_scheme(std::string_view url);
// "scheme:" with a scheme of two or more characters (a single letter would be a drive letter).
bool has_url_scheme(std::string_view text);

// The schemes the shell service opens in the user's default application: web, mail and telephone
// addresses. The page's link script receives this list, so a clicked link and `shell|open` agree.
const std::vector<std::string>& openable_url_schemes();
// Success when `url` has one of those schemes, else "refused to open URL with scheme <scheme>".
Status check_open_url(std::string_view url);
// The narrower rule for addresses the front end hands to the system browser (`open_url_external`):
// web and mail addresses only, with the same refusal text.
Status check_external_url(std::string_view url);

// True when the (cleaned) URL's scheme is "file".
bool is_file_url(std::string_view url);
// The local path of a file URL, percent-decoded; nothing when it has no local form (a remote host,
// an invalid URL, a broken escape, an encoded "/" or NUL in the path).
std::optional<std::filesystem::path> file_url_to_path(std::string_view url);
// "file://" + the percent-encoded absolute path.
std::string file_url_of(const std::filesystem::path& absolute);

}  // namespace framework
