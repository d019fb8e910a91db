/*
 * Checks what a running shell does with the arguments of a later launch: callback URLs become
 * deep-link events, existing files become one dropped-files event, and the window comes forward.
 * Some tests call on_second_instance directly, one builds a shell from launch arguments, and two
 * start the real program as another process. Listeners are attached before the hand-over is
 * triggered, because they record only what is emitted after that. Window state and its log of
 * operations are read through on_main.
 */
#include "file_import/file_import.hpp"
#include "framework/services/deep_link.hpp"
#include "deep_link/deep_link.hpp"
#include "temp_dir.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>

namespace shell {
namespace {

namespace fs = std::filesystem;
using framework::json;

using testing::ScopedEnv;
using testing::TempDir;

// Collects the payloads of one event, heard natively.
struct Heard {
    std::mutex m;
    std::condition_variable cv;
    std::vector<json> payloads;
    // The callback holds `this`, so the object must still exist whenever the event fires. The
    // mutex is needed because the event can be raised on another thread than the one that waits.
    Heard(framework::App& app, const char* event) {
        app.listen(event, [this](const json& p) {
            std::lock_guard lock(m);
            payloads.push_back(p);
            cv.notify_all();
        });
    }
    // Payloads that came before the call count too, since the predicate is tested before the first
    // sleep. The answer is false when ten seconds pass with fewer than n.
    bool wait(std::size_t n = 1) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return payloads.size() >= n; });
    }
    // Hands out a copy made under the lock, so a test can inspect it while further events arrive.
    std::vector<json> all() {
        std::lock_guard lock(m);
        return payloads;
    }
};

TEST(SecondInstance, CallbackUrlsToDeepLinksExistingPathsToOneImport) {
    TempDir d;
    std::ofstream(d.root / "note.md") << "# note";
    std::ofstream(d.root / "from files.md") << "# opened in the file manager";
    auto t = testing::make_shell_app();
    Heard dropped(*t->app, EVENT_FILES_DROPPED);
    Heard links(*t->app, EVENT_DEEP_LINK);
    // The log is emptied after the window is marked minimized, so the steps compared below come
    // from the hand-over alone.
    t->on_main([&] {
        t->window()->minimized = true;
        t->window()->operations.clear();
        return 0;
    });
    const std::string url = "wexly://callback?code=2nd";
    t->app->spawn([&] {
        // Of the seven arguments, one gives a link and two give files. The program path, the
        // missing file, the callback without a query and the file URL on another host must give
        // nothing.
        on_second_instance(*t->app, {"/usr/bin/wexly-desktop", url, (d.root / "note.md").string(),
                                     (d.root / "missing.md").string(), "WEXLY://CALLBACK",
                                     "file://" + (d.root / "from%20files.md").string(),
                                     "file://remote.host/share/x.md"},
                           "/elsewhere");
    });
    ASSERT_TRUE(dropped.wait());
    ASSERT_TRUE(links.wait());
    t->app->drain_tasks();
    // Both files sit in the first payload, in argument order, and the %20 of the file URL has
    // become a space.
    auto files = dropped.all()[0]["files"];
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["name"], "note.md");
    EXPECT_EQ(files[1]["name"], "from files.md");
    EXPECT_EQ(links.all(), (std::vector<json>{json{{"url", url}}}));
    auto ops = t->on_main([&] { return t->window()->operations; });
    // Guards the iterator range below, which would run past the end with fewer than three entries.
    // Later operations are allowed.
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 3),
              (std::vector<std::string>{"show", "unminimize", "set_focus"}));
    EXPECT_FALSE(t->on_main([&] { return t->window()->minimized; }));
}

TEST(SecondInstance, RelativePathsAreTakenAgainstThisInstancesFolder) {
    TempDir d;
    std::ofstream(d.root / "rel.md") << "r";
    auto saved = fs::current_path();
    // The current folder belongs to the whole process, so it is put back only after the event has
    // arrived. The folder passed along, /not/used, holds no rel.md, so a path resolved against it
    // could not match.
    fs::current_path(d.root);
    auto t = testing::make_shell_app();
    Heard dropped(*t->app, EVENT_FILES_DROPPED);
    on_second_instance(*t->app, {"prog", "rel.md"}, "/not/used");
    ASSERT_TRUE(dropped.wait());
    fs::current_path(saved);
    EXPECT_EQ(dropped.all()[0]["files"][0]["path"], (d.root / "rel.md").string());
}

TEST(SecondInstance, OnlyTheProgramPathBringsTheWindowForward) {
    auto t = testing::make_shell_app();
    // clear() returns nothing, so the comma expression supplies the value that the lambda returns.
    t->on_main([&] { return t->window()->operations.clear(), 0; });
    on_second_instance(*t->app, {"/usr/bin/wexly-desktop"}, "/");
    t->on_main([] { return 0; });  // the window steps were posted to the main thread
    EXPECT_EQ(t->on_main([&] { return t->window()->operations; }),
              (std::vector<std::string>{"show", "unminimize", "set_focus"}));
    EXPECT_EQ(t->call("drain_deep_links").value(), json::array());
}

// A shell built as the program builds it, with its launch arguments and its own runtime folder.
struct LaunchedShell {
    // The order of these members matters: env reads runtime.root when it is initialised, and on
    // destruction the shell goes first, while its runtime folder and the variable are still in
    // place.
    TempDir runtime;
    ScopedEnv env{"XDG_RUNTIME_DIR", runtime.root.string()};
    std::unique_ptr<framework::TestApp> t;
    explicit LaunchedShell(std::vector<std::string> args) {
        auto reporter = std::make_shared<framework::ErrorReporter>("wexly-desktop@0.4.1", std::nullopt);
        auto builder = make_builder(reporter, framework::LaunchArgs{std::move(args), fs::current_path().string()});
        t = std::make_unique<framework::TestApp>(std::move(builder), bundle::build_app_context(), on_run_event);
    }
};

TEST(FirstLaunch, UrlAndFileArgumentsBecomeTheOpenedUrlsEvent) {
    TempDir d;
    std::ofstream(d.root / "first.md") << "1";
    // The arguments mix a callback URL, an existing file and a switch. The service reports the
    // first two, the file rewritten as a file URL, while the drained queue holds just the
    // callback. The switch appears in neither.
    LaunchedShell s({"wexly-desktop", "wexly://callback?first=1", (d.root / "first.md").string(), "--automation"});
    EXPECT_EQ(s.t->call("deep-link|get_current").value(),
              json::array({"wexly://callback?first=1", framework::file_url_of(d.root / "first.md")}));
    // Through the service's event and the run event both; the repeat filter keeps one.
    EXPECT_EQ(s.t->call("drain_deep_links").value(), json::array({"wexly://callback?first=1"}));
    EXPECT_TRUE(fs::exists(s.runtime.root / "to.wexly.desktop.sock"));
}

TEST(SecondLaunch, TheProgramHandsItsArgumentsToTheRunningInstanceAndEnds) {
    TempDir d;
    std::ofstream(d.root / "handed.md") << "# handed";
    LaunchedShell s({"wexly-desktop"});
    // Subscribes the page as well, so the link also shows up among the window's page messages,
    // which are checked further down.
    s.t->call("event|listen", {{"event", EVENT_DEEP_LINK}});
    Heard dropped(*s.t->app, EVENT_FILES_DROPPED);
    Heard links(*s.t->app, EVENT_DEEP_LINK);

    const std::string url = "to.wexly.desktop.oauth://callback?code=abc&state=xyz";
    // The child becomes the real program. It inherits the XDG_RUNTIME_DIR set by LaunchedShell, so
    // it looks in the same runtime folder as the running shell.
    pid_t pid = fork();
    if (pid == 0) {
        unsetenv("SENTRY_DSN");
        std::string file = (d.root / "handed.md").string();
        execl(WEXLY_DESKTOP_BINARY, WEXLY_DESKTOP_BINARY, url.c_str(), file.c_str(), "no-such-file.md",
              static_cast<char*>(nullptr));
        // Reached only when execl fails. The code 127 then fails the exit status check, and _exit
        // skips the exit handlers and stream buffers that fork copied from the test.
        _exit(127);
    }
    int status = 0;
    // There is no time limit here, so the test goes on only once the second process has ended by
    // itself.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    ASSERT_TRUE(links.wait());
    ASSERT_TRUE(dropped.wait());
    EXPECT_EQ(dropped.all()[0]["files"].size(), 1u);
    // The native listener may hear the link before the page does, so the page's messages are
    // polled, with a round trip through the main thread each time, for at most ten seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto page_links = [&] {
        std::vector<json> out;
        for (const auto& m : s.t->window()->page_messages())
            if (m["event"] == EVENT_DEEP_LINK) out.push_back(m["payload"]);
        return out;
    };
    while (page_links().empty() && std::chrono::steady_clock::now() < deadline) s.t->on_main([] { return 0; });
    EXPECT_EQ(page_links(), (std::vector<json>{json{{"url", url}}}));
    EXPECT_EQ(s.t->call("drain_deep_links").value(), json::array({url}));
    // Draining empties the queue, so a second call finds nothing.
    EXPECT_EQ(s.t->call("drain_deep_links").value(), json::array());
}

// The desktop's own road: the installed entry makes the program the handler of the callback scheme,
// so opening a callback link starts it a second time and that launch hands the link over.
TEST(SecondLaunch, OpeningACallbackLinkThroughTheDesktopEntryReachesTheRunningInstance) {
    // With the data and config folders redirected, the install script writes its entry here and
    // leaves the user's own link handlers alone.
    TempDir xdg;
    ScopedEnv data("XDG_DATA_HOME", (xdg.root / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (xdg.root / "config").string());
    std::string install = std::string(WEXLY_SHELL_TEST_DIR "/../../scripts/install-desktop-entry ") +
                          WEXLY_DESKTOP_BINARY + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    std::ifstream entry(xdg.root / "data/applications/wexly-desktop.desktop");
    std::string text((std::istreambuf_iterator<char>(entry)), {});

    LaunchedShell s({"wexly-desktop"});
    // Every scheme the configuration names is registered by the entry.
    for (const auto& scheme : s.t->app->service<framework::DeepLinkService>()->schemes())
        EXPECT_NE(text.find("x-scheme-handler/" + scheme + ";"), std::string::npos) << scheme;
    // The closing semicolon matters: without it, an entry that only named a longer scheme starting
    // with wexly would match too.
    EXPECT_NE(text.find("x-scheme-handler/wexly;"), std::string::npos);
    // The icon the entry names is in the user's icon theme, at every size the program has.
    EXPECT_NE(text.find("\nIcon=wexly-desktop\n"), std::string::npos);
    for (const auto& icon : s.t->app->config().bundle.icons) {
        auto in_theme = xdg.root / "data" / icon;  // icons/hicolor/… below the data folder
        EXPECT_TRUE(std::filesystem::exists(in_theme)) << in_theme;
    }

    Heard links(*s.t->app, EVENT_DEEP_LINK);
    const std::string url = "wexly://callback?code=desktop";
    // The quotes keep the shell from treating the question mark as a wildcard. A zero status says
    // only that the link was opened, so the event itself is still waited for.
    ASSERT_EQ(std::system(("gio open '" + url + "'").c_str()), 0);
    ASSERT_TRUE(links.wait());
    EXPECT_EQ(links.all(), (std::vector<json>{json{{"url", url}}}));
    EXPECT_EQ(s.t->call("drain_deep_links").value(), json::array({url}));
}

}  // namespace
}  // namespace shell
