/*
 * Vets the text of a page message before it becomes JSON, and builds the scripts that hand data to
 * a page. The checks run from cheap to costly: byte count, then nesting depth, then the parser, so
 * an oversized or too deeply nested text is refused before any JSON value is built. Each script
 * tests `window.__DESKTOP_INTERNALS__` first, so it does nothing where that object is undefined.
 */
#include "framework/page_message.hpp"

#include <string>

namespace framework {

namespace {

// Deepest nesting of arrays and objects, counted up to `limit + 1`; brackets inside strings do
// not count. A malformed text is left to the parser.
int nesting_depth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Stops at the first level past the limit: with a limit of 2, "[[[" returns 3 at the
            // third bracket.
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

Expected<json> parse_page_message(std::string_view text) {
    if (text.size() > kMaxPageMessageBytes)
        return fail("invalid message: " + std::to_string(text.size()) + " bytes is more than the " +
                    std::to_string(kMaxPageMessageBytes) + " a message may carry");
    if (nesting_depth(text, kMaxPageMessageDepth) > kMaxPageMessageDepth)
        return fail("invalid message: nested more than " + std::to_string(kMaxPageMessageDepth) + " levels deep");
    // With exceptions turned off, bad syntax yields a discarded value, which the next line turns
    // into a failure.
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded()) return fail("invalid message: not JSON");
    return message;
}

namespace {
constexpr std::string_view kDeliverHead = "window.__DESKTOP_INTERNALS__&&window.__DESKTOP_INTERNALS__.__deliver(";
constexpr std::string_view kDeliverTail = ");";
}  // namespace

// The text becomes the call's argument as it stands, so it must already be a complete JavaScript
// expression, such as serialised JSON.
std::string page_delivery_script(std::string message_text) {
    message_text.insert(0, kDeliverHead);
    message_text.append(kDeliverTail);
    return message_text;
}

std::string page_list_item_script(std::uint64_t delivery, std::string item_text) {
    item_text.insert(0, "window.__DESKTOP_INTERNALS__&&window.__DESKTOP_INTERNALS__.__deliverItem(" +
                            std::to_string(delivery) + ",");
    item_text.append(kDeliverTail);
    return item_text;
}

std::string page_list_end_script(std::uint64_t delivery, const std::string& event, const std::string& key) {
    // Dumping adds the quotes and escapes; `replace` puts U+FFFD for invalid UTF-8, where the
    // default handler would throw.
    auto text = [](const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); };
    return "window.__DESKTOP_INTERNALS__&&window.__DESKTOP_INTERNALS__.__deliverList(" + std::to_string(delivery) + "," +
           text(event) + "," + text(key) + ");";
}

}  // namespace framework
