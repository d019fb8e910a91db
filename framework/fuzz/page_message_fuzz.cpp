// libFuzzer target for the parse of a page's bridge message: any text, deep or large, is either
// refused with a text or parsed into a value no deeper than the bound, which can be copied and
// written out again. Build with clang and -DWEXLY_FUZZ=ON, then run for a bounded time:
//   CC=clang CXX=clang++ cmake -G Ninja -B build/fuzz -DWEXLY_FUZZ=ON -DWEXLY_TESTS=OFF -DWEXLY_BUILD_WEB=OFF
//   cmake --build build/fuzz --target page_message_fuzz
//   build/fuzz/framework/page_message_fuzz -max_total_time=60 -max_len=300000

#include "framework/page_message.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

int depth(const framework::json& value) {
    int deepest = 0;
    if (value.is_structured())
        for (const auto& item : value) deepest = std::max(deepest, depth(item));
    return value.is_structured() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = framework::parse_page_message(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) {
        if (parsed.error().rfind("invalid message: ", 0) != 0) std::abort();
        return 0;
    }
    if (depth(*parsed) > framework::kMaxPageMessageDepth) std::abort();
    framework::json copy = *parsed;
    (void)copy.dump(-1, ' ', false, framework::json::error_handler_t::replace);
    return 0;
}
