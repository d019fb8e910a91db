#pragma once
// URL texts as the system hands them over: clean-up before parsing and file-URL conversion.

#include <filesystem>
#include <optional>
#include <string>

namespace shell {

// The URL-standard pre-processing: leading and trailing C0 controls and spaces trimmed, tabs and
// newlines removed, the scheme lower-cased. Nothing when the text has no valid scheme.
std::optional<std::string> normalize_url_text(const std::string& text);

// True when the (normalised) URL's scheme is "file".
bool is_file_url(const std::string& url);

// The local path of a file URL, percent-decoded; nothing when it has no local form (a remote host,
// an invalid URL, a path that is not absolute).
std::optional<std::filesystem::path> file_url_to_path(const std::string& url);

}  // namespace shell
