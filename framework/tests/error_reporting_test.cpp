#include "framework/services/error_reporting.hpp"

#include <gtest/gtest.h>

namespace framework {
namespace {

TEST(Dsn, ParsesValidDestinationsAndRefusesOthers) {
    struct Case { const char* text; bool valid; const char* host; const char* project; };
    const Case cases[] = {
        {"https://abc123@o1.ingest.example.io/42", true, "o1.ingest.example.io", "42"},
        {"https://key:secret@example.io:9000/sub/path/7", true, "example.io", "7"},
        {"http://k@localhost:8080/1", true, "localhost", "1"},
        {"", false, "", ""},
        {"not a dsn", false, "", ""},
        {"ftp://k@example.io/1", false, "", ""},
        {"https://example.io/1", false, "", ""},
        {"https://@example.io/1", false, "", ""},
        {"https://k@example.io/", false, "", ""},
        {"https://k@example.io", false, "", ""},
        {"https://k@:80/1", false, "", ""},
        {"https://k@example.io:port/1", false, "", ""},
    };
    for (const auto& k : cases) {
        auto dsn = parse_dsn(k.text);
        ASSERT_EQ(dsn.has_value(), k.valid) << k.text;
        if (dsn) {
            EXPECT_EQ(dsn->host, k.host);
            EXPECT_EQ(dsn->project_id, k.project);
        }
    }
}

TEST(ErrorReporter, InactiveWithoutValidDestinationAndDropsReports) {
    for (auto dsn : {std::optional<std::string>{}, std::optional<std::string>{""},
                     std::optional<std::string>{"garbage"}}) {
        ErrorReporter r("wexly-desktop@0.4.1", dsn);
        EXPECT_FALSE(r.active());
        EXPECT_FALSE(r.capture_message("boom").has_value());
    }
    ErrorReporter active("wexly-desktop@0.4.1", std::string("https://k@example.io/3"));
    ASSERT_TRUE(active.active());
    EXPECT_EQ(active.capture_message("boom")->at("release"), "wexly-desktop@0.4.1");
}

}  // namespace
}  // namespace framework
