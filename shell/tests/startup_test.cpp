/*
 * Checks three parts of starting the shell: the order in which services register, building the
 * configuration on a separate thread, and sorting opened URLs into links and files. The thread
 * tests pass their own function to bundle::build_context_on_thread, one that throws and one that
 * needs a deep stack. The URL test goes through route, which turns callbacks into tagged strings,
 * so one comparison covers content and order.
 */
#include "deep_link/deep_link.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(Startup, RegistersTheServicesInOrder) {
    auto t = testing::make_shell_app();
    EXPECT_EQ(t->app->service_names(),
              (std::vector<std::string>{"error-reporting", "shell", "dialog", "os", "notification", "clipboard-manager",
                                        "process", "sql", "store", "fs", "global-shortcut", "deep-link", "updater",
                                        "single-instance"}));
    EXPECT_NO_THROW(t->app->state<DeepLinkState>());
}

TEST(Startup, ConfigurationThreadFailureExitsWith101) {
    // EXPECT_EXIT runs the call in a child process, so the exit ends only that child; the message
    // is matched against its stderr.
    EXPECT_EXIT(bundle::build_context_on_thread([]() -> framework::Config { throw std::runtime_error("bad version"); }),
                ::testing::ExitedWithCode(101), "generated application context panicked during its creation");
}

TEST(Startup, ConfigurationIsBuiltOnAThreadWithAnEightMebibyteStack) {
    auto config = bundle::build_context_on_thread([] {
        // A frame of 6 MiB only fits on the large stack.
        volatile char big[6 * 1024 * 1024];
        // The volatile writes at both ends keep the compiler from dropping the array.
        big[0] = 1;
        big[sizeof(big) - 1] = big[0];
        return bundle::build_app_context();
    });
    EXPECT_EQ(config.package.version, "0.4.1");
}

struct Routed {
    std::vector<std::string> events;  // "link:<url>" and "files:<p1>,<p2>" in call order
};

// A files callback with no paths would still record "files:", so an empty expectation proves that
// it was not called.
Routed route(const std::vector<std::string>& urls) {
    Routed r;
    route_opened_urls(
        urls, [&](const std::string& url) { r.events.push_back("link:" + url); },
        [&](std::vector<std::filesystem::path> paths) {
            std::string joined;
            for (auto& p : paths) joined += (joined.empty() ? "" : ",") + p.string();
            r.events.push_back("files:" + joined);
        });
    return r;
}

TEST(RunEvent, RoutesLinksAtOnceAndFilesInOneCallAfterwards) {
    struct Case { std::vector<std::string> urls; std::vector<std::string> events; };
    // In the first case the two files stand between the links yet come last, as one call, with %20
    // decoded. A file URL may name localhost, but one naming another host is dropped.
    const Case cases[] = {
        {{"wexly://callback?code=1", "file:///home/u/a.md", "file:///home/u/My%20Notes/b.txt",
          "to.wexly.desktop.oauth://callback?code=2"},
         {"link:wexly://callback?code=1", "link:to.wexly.desktop.oauth://callback?code=2",
          "files:/home/u/a.md,/home/u/My Notes/b.txt"}},
        {{"wexly://callback?x=1"}, {"link:wexly://callback?x=1"}},
        {{"file:///a.md", "FILE://localhost/b.md"}, {"files:/a.md,/b.md"}},
        {{"file://remote.host/share/a.md"}, {}},
        {{"  WEXLY://callback?\tx=1\n"}, {"link:wexly://callback?x=1"}},
        // The parser's form, the one the deep-link service hands on.
        {{"WEXLY://callback?d=4 5", "wexly://callback/a/../b?c=1#f"},
         {"link:wexly://callback?d=4%205", "link:wexly://callback/b?c=1#f"}},
        {{"not a url"}, {}},
    };
    for (const auto& k : cases) EXPECT_EQ(route(k.urls).events, k.events) << k.urls.front();
}

}  // namespace
}  // namespace shell
