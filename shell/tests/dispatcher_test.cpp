/*
 * Drives commands the way the page does, by name and JSON arguments, and checks their answers,
 * their threads and their effects. Keychain commands are tested by blocking the keychain's own
 * thread and watching calls queue behind it. URL commands use a recording opener, and window
 * commands use the test window's flags and operation log. Quitting is tested in a child process,
 * since it ends the program.
 */
#include "commands/app_commands.hpp"
#include "commands/secure_storage.hpp"
#include "framework/services/shell_open.hpp"
#include "lib/dispatcher.hpp"
#include "lib/release.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace shell {
namespace {

using testing::make_shell_app;

TEST(Dispatcher, RecognisesExactNamesOnly) {
    auto t = make_shell_app();
    struct Case { std::string name; bool known; };
    const Case cases[] = {
        {"get_app_version", true}, {"quit_app", false /* not called here: it exits */},
        {"Get_app_version", false}, {"get_app_version ", false}, {" get_app_version", false},
        {"GET_APP_VERSION", false}, {"", false}, {"get_app", false},
    };
    for (const auto& k : cases) {
        if (k.name == "quit_app") continue;
        Result r = t->call(k.name);
        // The name is quoted back unchanged, spaces included; the empty name therefore leaves two
        // spaces in the text.
        if (k.known) EXPECT_TRUE(r.is_ok()) << k.name;
        else EXPECT_EQ(r.error(), "Command " + k.name + " not found");
    }
}

TEST(Dispatcher, TableNamesKindsAndAtOnceAnswers) {
    std::set<std::string> at_once, task;
    // Sorts the table by kind into two sets, so the checks below catch a command that moved to the
    // other kind as well as one that is missing.
    for (const auto& e : command_table()) (e.kind == CommandKind::AtOnce ? at_once : task).insert(std::string(e.name));
    for (auto name : {"get_app_version"}) EXPECT_TRUE(at_once.count(name)) << name;
    for (auto name : {"quit_app", "show_window", "hide_window", "open_url_external"}) EXPECT_TRUE(task.count(name)) << name;

    auto t = make_shell_app();
    EXPECT_EQ(t->call("get_app_version").value(), "0.4.1");
}

// Holds the keychain's thread, as the keyring's prompt does while it waits on the user, until released.
class HeldKeychain {
public:
    // Returns only when the blocking job is running, so whatever is queued after construction is
    // certain to wait behind it.
    HeldKeychain() {
        std::promise<void> holding;
        // The job owns a copy of the shared future and so needs no reference to this object while
        // it waits.
        run_on_keychain_thread([&holding, released = release_.get_future().share()] {
            holding.set_value();
            released.wait();
        });
        holding.get_future().wait();
    }
    // Also runs when an assertion leaves the test early, so the keychain thread does not stay
    // blocked for later tests.
    ~HeldKeychain() { release(); }
    void release() {
        // Setting a promise twice throws, and a test may release by hand before the destructor
        // does.
        if (!released_) release_.set_value();
        released_ = true;
    }

private:
    std::promise<void> release_;
    bool released_ = false;
};

// While the keyring holds one call (its prompt waiting on the user), later keychain calls queue behind it
// in call order, the main loop keeps running, and each answer arrives on the main thread.
TEST(Dispatcher, KeychainCommandsWaitOffTheMainThreadInOrderAndAnswerOnIt) {
    auto t = make_shell_app();
    HeldKeychain held;

    struct Answer { std::string error; bool on_main; };
    std::mutex mutex;
    std::vector<Answer> answers;
    std::promise<void> both;
    // The two calls fail in different ways, an invalid key and a missing argument, so the error
    // texts reveal the order in which they were answered.
    const json calls[] = {{{"service", ""}, {"account", "a"}}, {{"service", "svc"}}};
    for (const json& args : calls) {
        framework::Invocation inv{"secure_storage_get", args, "main", [&](Result r) {
                                      // Answers are written on the main thread and read on the
                                      // test thread, so both sides take the lock.
                                      std::lock_guard lock(mutex);
                                      answers.push_back({r.error(), t->app->on_main_thread()});
                                      // The second answer completes the promise, which lets the
                                      // test wait for both with a single future.
                                      if (answers.size() == 2) both.set_value();
                                  }};
        t->app->invoke(std::move(inv));
    }
    // If the main loop were stuck behind the held keychain, this call would not return.
    EXPECT_TRUE(t->on_main([] { return true; })) << "the main loop runs while the keychain waits";
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(answers.empty()) << "nothing answers before the held call is done";
    }
    held.release();
    // A lost answer fails the test after 10 s instead of hanging it.
    ASSERT_EQ(both.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::lock_guard lock(mutex);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].error, "invalid secure-storage key");
    EXPECT_EQ(answers[1].error, "invalid args `account` for command `secure_storage_get`: command "
                                "secure_storage_get missing required key account");
    EXPECT_TRUE(answers[0].on_main && answers[1].on_main);
}

// The program may quit while the keyring holds a call: the calls waiting on the keychain's thread then
// end without an answer, and without reaching the App that is gone.
TEST(Dispatcher, KeychainCallsHeldWhenTheAppEndsAreDroppedSafely) {
    auto t = make_shell_app();
    HeldKeychain held;
    std::atomic<int> answers{0};
    for (const char* command : {"secure_storage_get", "secure_storage_remove"})
        t->app->invoke(framework::Invocation{command, {{"service", ""}, {"account", "a"}}, "main",
                                             [&answers](Result) { ++answers; }});
    // Destroys the app while both calls are still queued; only then is the thread released, so
    // they run with the app already gone.
    t.reset();
    held.release();
    std::promise<void> after;
    // A marker queued behind both calls: once it has run, they have been dealt with, and the count
    // can be read without waiting for answers that should not come.
    run_on_keychain_thread([&after] { after.set_value(); });
    ASSERT_EQ(after.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answers, 0);
}

TEST(Dispatcher, ArgumentErrorsNameTheArgumentAndCommandAndNothingRuns) {
    auto t = make_shell_app();
    std::vector<std::string> opened;
    // Replaces the real opener, so that no browser starts and each URL that gets through is
    // recorded.
    t->app->service<framework::ShellOpenService>()->set_opener([&](const std::string& url) {
        opened.push_back(url);
        return framework::Status::success();
    });
    // A missing argument, a number, null and a misspelt key must all be refused before the opener
    // is reached.
    for (auto args : {json::object(), json{{"url", 5}}, json{{"url", nullptr}}, json{{"uri", "https://a.b"}}}) {
        Result r = t->call("open_url_external", args);
        ASSERT_TRUE(r.is_err()) << args.dump();
        EXPECT_NE(r.error().find("`url`"), std::string::npos) << r.error();
        EXPECT_NE(r.error().find("open_url_external"), std::string::npos) << r.error();
    }
    EXPECT_TRUE(opened.empty());
}

TEST(OpenUrlExternal, OpensWebAndMailAddressesUnchangedAndRefusesOtherSchemes) {
    auto t = make_shell_app();
    std::vector<std::string> opened;
    t->app->service<framework::ShellOpenService>()->set_opener([&](const std::string& url) {
        opened.push_back(url);
        // Any address containing "fail" stands for a launch that the system refuses.
        return url.find("fail") != std::string::npos ? framework::Status::failure("launch failed")
                                                     : framework::Status::success();
    });
    struct Case { std::string url; std::string error; };
    // An empty error means success. The text starting with "-rf" has no scheme to name, so its
    // message ends right after the space.
    const Case cases[] = {
        {"https://wexly.to/a b?q=é", ""},
        {"HTTP://example.com", ""},
        {"mailto:team@wexly.to", ""},
        {"-rf https://x", "refused to open URL with scheme "},
        {"file:///etc/passwd", "refused to open URL with scheme file"},
        {"javascript:alert(1)", "refused to open URL with scheme javascript"},
        {"tel:123", "refused to open URL with scheme tel"},
        {"https://fail.example", "launch failed"},
    };
    for (const auto& k : cases) {
        Result r = t->call("open_url_external", {{"url", k.url}});
        EXPECT_EQ(r.error(), k.error) << k.url;
    }
    // The space, the accented letter and the upper-case scheme arrive as typed. The failing
    // address is listed because it passed the scheme check and failed only in the opener; the
    // refused ones are absent.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://wexly.to/a b?q=é", "HTTP://example.com",
                                                "mailto:team@wexly.to", "https://fail.example"}));
}

TEST(WindowCommands, AnswerNullWithoutAMainWindow) {
    auto t = make_shell_app(false);
    EXPECT_TRUE(t->call("show_window", json::object(), "main").is_err()) << "no window: the page itself is refused";
    // Called natively (as the menu handlers do), the commands succeed without effect.
    for (const char* cmd : {"show_window", "hide_window"}) {
        std::promise<Result> answer;
        framework::Invocation inv{cmd, json::object(), "main", [&](Result r) { answer.set_value(std::move(r)); }};
        // Dispatching directly passes by the page check that refused the call above. The return
        // value says that the name was recognised, and the answer arrives through the callback.
        ASSERT_TRUE(dispatch_command(*t->app, inv));
        Result r = answer.get_future().get();
        EXPECT_TRUE(r.is_ok() && r.value().is_null()) << cmd;
    }
}

TEST(WindowCommands, ShowRestoresAndFocusesAHiddenMinimisedWindow) {
    auto t = make_shell_app();
    // Puts the window into the worst starting state and clears its log, so that the log shows only
    // what the command did.
    t->on_main([&] {
        auto* w = t->window();
        w->visible = false;
        w->minimized = true;
        w->focused = false;
        w->operations.clear();
        return 0;
    });
    EXPECT_TRUE(t->call("show_window").is_ok());
    t->app->drain_tasks();
    auto state = t->on_main([&] {
        auto* w = t->window();
        return std::make_tuple(w->visible, w->minimized, w->focused, w->operations);
    });
    EXPECT_TRUE(std::get<0>(state));
    EXPECT_FALSE(std::get<1>(state));
    EXPECT_TRUE(std::get<2>(state));
    // The order matters as well as the end state: the window is shown and restored before it asks
    // for focus.
    EXPECT_EQ(std::get<3>(state), (std::vector<std::string>{"show", "unminimize", "set_focus"}));
}

TEST(WindowCommands, FailuresOfTheWindowOperations) {
    auto t = make_shell_app();
    auto w = t->app->get_window("main");
    // From the main thread the operation's own outcome is observable.
    t->on_main([&] {
        t->window()->fail_unminimize = "cannot restore";
        return 0;
    });
    // Called on the main thread, so the result is that of the window operations and not just of a
    // hand-over.
    auto r = t->on_main([&] { return show_window(*t->app, json::object()); });
    EXPECT_TRUE(r.is_ok()) << "a failed restore is ignored";
    r = t->on_main([&] {
        t->window()->fail_focus = "focus refused";
        return show_window(*t->app, json::object());
    });
    // Focus is the step whose failure is passed on, unlike the failed restore before it.
    EXPECT_EQ(r.error(), "focus refused");
    r = t->on_main([&] {
        t->window()->fail_hide = "hide refused";
        return hide_window(*t->app, json::object());
    });
    EXPECT_EQ(r.error(), "hide refused");
    EXPECT_TRUE(t->call("hide_window").is_ok());
    t->app->drain_tasks();
    EXPECT_FALSE(t->on_main([&] { return t->window()->visible; }));
}

TEST(QuitApp, EndsTheProcessWithCodeZero) {
    // This style runs the test binary afresh for the child process instead of continuing from a
    // bare fork, which suits a program that has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto t = make_shell_app();
            t->call("quit_app");
            std::exit(t->wait_exit());
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ReleaseName, IsComputedOnceForConcurrentFirstUse) {
    std::vector<std::thread> threads;
    std::vector<const std::string*> seen(8);
    // Each thread writes its own slot of a vector sized beforehand, so the writes need no lock;
    // joining comes before reading.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &release_name(); });
    for (auto& th : threads) th.join();
    // Comparing addresses and not text shows that all threads got the same object.
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(*seen[0], "wexly-desktop@0.4.1");
}

}  // namespace
}  // namespace shell
