#pragma once
// A message text from a page, as the bridge hands it over: bounded in size and nesting before any
// value is built from it.

#include "framework/expected.hpp"
#include "framework/result.hpp"

#include <cstddef>
#include <string_view>

namespace framework {

inline constexpr std::size_t kMaxPageMessageBytes = 64u * 1024 * 1024;
inline constexpr int kMaxPageMessageDepth = 256;

// The parsed JSON, or the "invalid message: …" text the page gets back.
Expected<json> parse_page_message(std::string_view text);

// The script that hands a message (JSON text) to the page's bridge. Built in the message text's
// own memory, so a large event payload is not copied once more on its way.
std::string page_delivery_script(std::string message_text);
// The same for an event whose payload is JSON text.
std::string page_event_script(const std::string& event, std::string payload_text);

}  // namespace framework
