#include "framework/page_message.hpp"

#include <gtest/gtest.h>

namespace framework {
namespace {

std::string nested(int levels, const char* open = "[", const char* close = "]") {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += "1";
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

TEST(PageMessage, BoundsNestingBeforeParsing) {
    const std::string too_deep = "invalid message: nested more than 256 levels deep";
    struct Case { std::string text; std::string error; };
    const Case cases[] = {
        {nested(256), ""},
        {nested(257), too_deep},
        {nested(100000), too_deep},
        {nested(300, "{\"a\":", "}"), too_deep},
        // Brackets inside strings, escaped quotes included, are text.
        {"{\"s\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}", ""},
        // Unbalanced closers do not hide depth that follows them.
        {"]]]]" + nested(300), too_deep},
        {"{not json", "invalid message: not JSON"},
        {"", "invalid message: not JSON"},
    };
    for (const auto& k : cases) {
        auto parsed = parse_page_message(k.text);
        EXPECT_EQ(parsed.error(), k.error) << k.text.substr(0, 40);
    }
    EXPECT_EQ(parse_page_message(nested(256))->dump().size(), nested(256).size());
}

TEST(PageMessage, RefusesTextsLargerThanAMessageMayCarry) {
    std::string big(kMaxPageMessageBytes + 1, ' ');
    EXPECT_EQ(parse_page_message(big).error(), "invalid message: 67108865 bytes is more than the 67108864 a message may carry");
}

}  // namespace
}  // namespace framework
