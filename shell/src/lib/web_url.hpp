#pragma once
// URL parsing as web browsers do it: the basic URL parser of the URL Standard for absolute URLs
// (no base URL), and its serialisation. Used where the shell must agree with the page on what a
// URL is and how its text reads.
//
// Hosts of special schemes that are not ASCII are converted with a plain lower-casing and
// Punycode per label; the full Unicode IDNA mapping is not applied.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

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

}  // namespace shell
