/*
 * Tests deep links from the text of a URL to what the page receives. URL parsing is compared with
 * Node, the callback filter with a fixed table, and the state object's two bounds, 16 waiting
 * links and 64 remembered ones, with counted input. The remaining tests run the handlers on a test
 * app and watch three effects: window operations, page events and the queue that a command drains.
 */
#include "deep_link/deep_link.hpp"
#include "framework/url.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace shell {
namespace {

using framework::json;

// Node's built-in URL parser is the reference for what a URL is and how it serialises.
json node_oracle() {
    std::string cmd = std::string("node ") + WEXLY_SHELL_TEST_DIR "/url_oracle.mjs " WEXLY_SHELL_TEST_DIR
                      "/data/url_cases.json";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return nullptr;
    std::string out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    // A non-zero exit, for instance because node is not installed, gives null, which the caller
    // reports as a failed assertion instead of comparing against nothing.
    if (pclose(pipe) != 0) return nullptr;
    return json::parse(out);
}

TEST(WebUrl, AgreesWithNodeOnEveryCase) {
    json oracle = node_oracle();
    ASSERT_TRUE(oracle.is_array()) << "node could not produce the expected values";
    // Guards against a short or empty case list, with which the loop below would pass without
    // testing much.
    ASSERT_GT(oracle.size(), 100u);
    for (const auto& c : oracle) {
        auto input = c["input"].get<std::string>();
        auto url = framework::parse_web_url(input);
        EXPECT_EQ(url.has_value(), c["valid"].get<bool>()) << input;
        // The serialised form is compared only where both parsers accept the input; a disagreement
        // about validity has already been reported one line up.
        if (url && c["valid"].get<bool>()) EXPECT_EQ(url->href(), c["href"].get<std::string>()) << input;
        EXPECT_EQ(is_oauth_callback(input), c["callback"].get<bool>()) << input;
    }
}

TEST(WebUrl, RejectsTextThatIsNotUtf8) {
    // The byte 0xff cannot occur in UTF-8, and 0xc3 in the next check opens a two-byte sequence
    // that is not completed.
    EXPECT_FALSE(framework::parse_web_url("wexly://callback?x=\xff"));
    EXPECT_FALSE(is_oauth_callback("wexly://callback?x=\xc3"));
}

TEST(IsOauthCallback, AcceptanceTable) {
    // The table shows that the scheme is matched without regard to case but the host is not, and
    // that the host must be present: both the form without slashes and the one with an empty host
    // are refused.
    struct Case { const char* text; bool accepted; };
    const Case cases[] = {
        {"wexly://callback?code=1&state=2", true},
        {"wexly://callback", true},
        {"to.wexly.desktop.oauth://oauth-callback/any/path", true},
        {"to.wexly.desktop.oauth://oauth", true},
        {"WEXLY://callback", true},
        {"wexly://CALLBACK", false},
        {"wexly:callback", false},
        {"wexly:///callback", false},
        {"wexly://login", false},
        {"https://callback", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& k : cases) EXPECT_EQ(is_oauth_callback(k.text), k.accepted) << k.text;
}

TEST(DeepLinkState, BoundedQueueAndRepeatWindow) {
    DeepLinkState s;
    // Seventeen distinct links are all accepted, but the queue holds 16, so n=0 falls out and the
    // drain starts at n=1.
    for (int i = 0; i < 17; ++i) EXPECT_TRUE(s.accept("wexly://callback?n=" + std::to_string(i)));
    EXPECT_FALSE(s.accept("wexly://callback?n=3"));
    auto drained = s.drain();
    ASSERT_EQ(drained.size(), 16u);
    EXPECT_EQ(drained.front(), "wexly://callback?n=1");
    EXPECT_EQ(drained.back(), "wexly://callback?n=16");
    EXPECT_TRUE(s.drain().empty());
    // Drained URLs still count as accepted until 64 further distinct ones push them out.
    EXPECT_FALSE(s.accept("wexly://callback?n=0"));
    // These 63 links bring the total to 80, so the memory holds n=16 to n=79. That is why n=16 is
    // still a repeat while n=0 is new again; accepting n=0 then pushes n=16 out.
    for (int i = 17; i < 17 + 63; ++i) s.accept("wexly://callback?n=" + std::to_string(i));
    EXPECT_FALSE(s.accept("wexly://callback?n=16"));
    EXPECT_TRUE(s.accept("wexly://callback?n=0"));
    EXPECT_EQ(s.recent().size(), 64u);
    EXPECT_EQ(s.pending().size(), 16u);
    EXPECT_EQ(s.pending().back(), "wexly://callback?n=0");
    for (const auto& r : s.recent()) EXPECT_TRUE(s.seen(r));
    EXPECT_FALSE(s.seen("wexly://callback?n=1"));
}

TEST(DeepLinkState, ThousandsOfLinksStayBounded) {
    DeepLinkState s;
    for (int i = 0; i < 5000; ++i) s.accept("wexly://callback?n=" + std::to_string(i));
    EXPECT_EQ(s.recent().size(), 64u);
    EXPECT_EQ(s.pending().size(), 16u);
    // Of n=0 to n=4999 the last 64 remain, and 5000 - 64 = 4936.
    EXPECT_EQ(s.recent().front(), "wexly://callback?n=4936");
}

// The page's view: "wexly://deep-link" payloads it received, in order.
std::vector<std::string> page_links(framework::TestApp& t) {
    std::vector<std::string> urls;
    for (const auto& m : t.window()->page_messages())
        if (m["event"] == EVENT_DEEP_LINK) urls.push_back(m["payload"]["url"].get<std::string>());
    return urls;
}

// A test app whose page has subscribed to the deep-link event, so that broadcasts appear among the
// page's messages. The window's operation log is read and cleared on the main thread.
struct ShellWithPage {
    std::unique_ptr<framework::TestApp> t = testing::make_shell_app();
    ShellWithPage() { t->call("event|listen", {{"event", EVENT_DEEP_LINK}}); }
    std::vector<std::string> operations() {
        return t->on_main([&] { return t->window()->operations; });
    }
    void clear_operations() {
        t->on_main([&] { return t->window()->operations.clear(), 0; });
    }
};

TEST(HandleDeepLink, AcceptsOnceBringsTheWindowForwardAndQueues) {
    ShellWithPage s;
    // Drops what the app's start has logged, so that the comparison sees the handler's operations
    // alone.
    s.clear_operations();
    const std::string url = "wexly://callback?code=1";
    s.t->on_main([&] { return handle_deep_link(*s.t->app, url), 0; });
    EXPECT_EQ(s.operations(), (std::vector<std::string>{"show", "unminimize", "set_focus"}));
    s.clear_operations();
    s.t->on_main([&] { return handle_deep_link(*s.t->app, url), 0; });
    // The host differs in case, so this link is refused. Like the repeat before it, it must not
    // bring the window forward.
    s.t->on_main([&] { return handle_deep_link(*s.t->app, "wexly://CALLBACK?code=2"), 0; });
    EXPECT_TRUE(s.operations().empty());
    EXPECT_EQ(page_links(*s.t), std::vector<std::string>{url});
    // The link was broadcast and queued as well, so the page can still fetch it here; the second
    // drain shows that fetching empties the queue.
    EXPECT_EQ(s.t->call("drain_deep_links").value(), json::array({url}));
    EXPECT_EQ(s.t->call("drain_deep_links").value(), json::array());
}

TEST(HandleDeepLink, WindowFailuresDoNotStopTheOtherStepsOrTheBroadcast) {
    ShellWithPage s;
    s.t->on_main([&] {
        s.t->window()->fail_show = "no";
        s.t->window()->fail_unminimize = "no";
        return 0;
    });
    s.clear_operations();
    s.t->on_main([&] { return handle_deep_link(*s.t->app, "wexly://oauth"), 0; });
    // The log records attempts, so a failed show and unminimize still appear, followed by the
    // focus request.
    EXPECT_EQ(s.operations(), (std::vector<std::string>{"show", "unminimize", "set_focus"}));
    EXPECT_EQ(page_links(*s.t), std::vector<std::string>{"wexly://oauth"});
}

TEST(HandleDeepLink, WithoutAMainWindowStillQueuesAndBroadcasts) {
    auto t = testing::make_shell_app(false);
    std::vector<json> heard;
    t->app->listen(EVENT_DEEP_LINK, [&](const json& p) { heard.push_back(p); });
    handle_deep_link(*t->app, "wexly://callback?x=1");
    EXPECT_EQ(heard, (std::vector<json>{json{{"url", "wexly://callback?x=1"}}}));
    EXPECT_EQ(t->app->state<DeepLinkState>().pending(), std::vector<std::string>{"wexly://callback?x=1"});
}

TEST(OnDeepLinkUrls, HandsOnNormalisedUrlsOrIgnoresTheWholeEvent) {
    ShellWithPage s;
    // Delivers one payload on the main thread, as a single event.
    auto feed = [&](json payload) { s.t->on_main([&] { return on_deep_link_urls(*s.t->app, payload), 0; }); };
    // One entry that does not parse discards the whole event, including the valid callback in
    // front of it. A non-string entry and a payload that is not an array do the same.
    feed(json::array({"wexly://callback?a=1", "https://example.com", "not a url"}));
    feed(json::array({"wexly://callback?b=2", 5}));
    feed(json{{"url", "wexly://callback?c=3"}});
    EXPECT_TRUE(page_links(*s.t).empty());
    feed(json::array({"WEXLY://callback?d=4 5", "file:///tmp/x.md", "wexly://oauth"}));
    // The file URL parses, so it does not spoil the event, but it is no callback and is left out.
    // The accepted link arrives with a lower-case scheme and its space as %20.
    EXPECT_EQ(page_links(*s.t), (std::vector<std::string>{"wexly://callback?d=4%205", "wexly://oauth"}));
}

}  // namespace
}  // namespace shell
