#pragma once
// Page calls whose arguments and answer are bytes rather than JSON: a page's POST to the
// application's own scheme (see kBinaryCallPath). They pass the checks every page message passes —
// the application's own page in a configured window, the page key, the capability for
// "service|command" names — and run on the task pool. The shell registers the commands it answers
// this way (managed state of the application).

#include "framework/app.hpp"
#include "framework/expected.hpp"

#include <functional>
#include <map>
#include <string>

namespace framework {

// The path a page posts binary calls to; the command is named in a request header.
inline constexpr const char* kBinaryCallPath = "/__desktop/call";
inline constexpr const char* kBinaryCallCommandHeader = "X-Desktop-Command";
inline constexpr const char* kBinaryCallKeyHeader = "X-Desktop-Key";

// The answer bytes, or the error text the page's promise is rejected with.
using BinaryAnswer = Expected<std::string>;

class BinaryCalls {
public:
    using Command = std::function<BinaryAnswer(App& app, std::string_view body)>;

    void add(std::string name, Command command);

    // One call from the page at `page_uri` in window `label`; `key_ok` says whether it carried the
    // window's page key. `respond` is called once, on a pool thread or at once for a refusal.
    void handle(App& app, const std::string& label, const std::string& page_uri, bool key_ok,
                const std::string& command, std::string body, std::function<void(BinaryAnswer)> respond) const;

private:
    std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace framework
