#pragma once
// A message text from a page, as the bridge hands it over: bounded in size and nesting before any
// value is built from it.

#include "framework/expected.hpp"
#include "framework/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace framework {

inline constexpr std::size_t kMaxPageMessageBytes = 64u * 1024 * 1024;
inline constexpr int kMaxPageMessageDepth = 256;

// The parsed JSON, or the "invalid message: …" text the page gets back.
Expected<json> parse_page_message(std::string_view text);

// The script that hands a message (JSON text) to the page's bridge. Built in the message text's
// own memory.
std::string page_delivery_script(std::string message_text);

// An event whose payload is a list goes to the page item by item: the web view copies each script
// it runs twice, and items keep those copies small. The script of one item (JSON text, built in
// its own memory), then the one that delivers the event; `delivery` tells deliveries apart.
std::string page_list_item_script(std::uint64_t delivery, std::string item_text);
std::string page_list_end_script(std::uint64_t delivery, const std::string& event, const std::string& key);

}  // namespace framework
