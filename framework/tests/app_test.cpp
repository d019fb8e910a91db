/*
 * Drives a whole application through its page-call interface on a backend without a display and
 * checks what comes back. The tests build a TestApp from builder() and config(); its loop runs in
 * a thread of its own while the test thread sends messages and blocks for their Results. Refusals,
 * malformed input and exceptions are expected to arrive as error texts instead of ending the loop.
 * Recorded page messages are read inside on_main, which also serves as a barrier behind work
 * posted earlier.
 */
#include "framework/test_app.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace framework {
namespace {

// Its answers tell where a handler ran: "now" and "later" report on_main_thread(), which separates
// the AtOnce kind from the Task kind. "throws" raises a JSON library exception inside the handler
// when `x` is absent or not a number.
class EchoService : public Service {
public:
    std::string name() const override { return "echo"; }
    std::map<std::string, ServiceCommand> commands() override {
        return {
            {"now", sync_command(CommandKind::AtOnce,
                                 [](App& app, const Invocation& inv) {
                                     return Result::ok({{"args", inv.args}, {"main", app.on_main_thread()}});
                                 })},
            {"later", sync_command(CommandKind::Task,
                                   [](App& app, const Invocation&) { return Result::ok(app.on_main_thread()); })},
            {"throws", sync_command(CommandKind::Task,
                                    [](App&, const Invocation& inv) { return Result::ok(inv.args.at("x").get<int>()); })},
        };
    }
};

// The grants are uneven on purpose of the refusal cases: "other" exists as a window but is not in
// the capability, and "missing" is allowed although EchoService has no such command, so that call
// gets past the permission check and fails later. "main" starts hidden, which the window test
// relies on.
Config config() {
    Config c;
    c.package.identifier = "test.app";
    c.package.version = "1.0.0";
    WindowConfig main;
    main.label = "main";
    main.visible = false;
    WindowConfig other;
    other.label = "other";
    c.windows = {main, other};
    c.capability.windows = {"main"};
    c.capability.allow = {{"echo", {"now", "later", "throws", "missing"}}, {"event", {"listen", "unlisten"}},
                          {"window", {"is_fullscreen", "show"}}};
    return c;
}

// The handler claims "shell_cmd" and returns false for the rest, leaving the App to report them as
// not found. `dispatched` is written from the handler when given, so the flag must be declared
// before the TestApp and outlive it.
AppBuilder builder(bool* dispatched = nullptr) {
    AppBuilder b;
    b.service(std::make_unique<EchoService>());
    b.invoke_handler([dispatched](App&, Invocation& inv) {
        if (inv.command != "shell_cmd") return false;
        if (dispatched) *dispatched = true;
        inv.respond(Result::ok("handled"));
        return true;
    });
    return b;
}

TEST(App, RoutesServiceCommandsByKindAndShellCommandsToTheDispatcher) {
    TestApp t(builder(), config());
    Result now = t.call("echo|now", {{"a", 1}});
    ASSERT_TRUE(now.is_ok());
    EXPECT_EQ(now.value()["args"]["a"], 1);
    EXPECT_TRUE(now.value()["main"]) << "at-once commands run on the main thread";
    EXPECT_FALSE(t.call("echo|later").value().get<bool>()) << "tasks run on the pool";
    EXPECT_EQ(t.call("shell_cmd").value(), "handled");
    // The name has no service part and the handler declines it, so the text names the command as
    // the page sent it.
    EXPECT_EQ(t.call("nope").error(), "Command nope not found");
}

TEST(App, RefusesWhatTheCapabilityDoesNotGrant) {
    TestApp t(builder(), config());
    struct Case { const char* cmd; const char* label; const char* uri; const char* error_part; };
    // The first row is a granted command from a window without a grant; the next two have a remote
    // page and an unknown window label, which share one error. The fourth names a command that is
    // not granted, the fifth one that is granted but not offered by its service. Only a part of
    // each text is compared, so the wording around it may change.
    const Case cases[] = {
        {"echo|now", "other", "desktop://localhost/", "not allowed on window other"},
        {"echo|now", "main", "https://evil.example/", "forbidden origin"},
        {"echo|now", "ghost", "desktop://localhost/", "forbidden origin"},
        {"window|set_size", "main", "desktop://localhost/", "window|set_size not allowed"},
        {"echo|missing", "main", "desktop://localhost/", "echo|missing is not available on this platform"},
    };
    for (const auto& k : cases) {
        Result r = t.call(k.cmd, json::object(), k.label, k.uri);
        ASSERT_TRUE(r.is_err()) << k.cmd;
        EXPECT_NE(r.error().find(k.error_part), std::string::npos) << r.error();
    }
}

TEST(App, ShellCommandsFromRemotePagesAreRefusedToo) {
    bool dispatched = false;
    TestApp t(builder(&dispatched), config());
    // The error alone would not show that the handler stayed out of it; the flag does, because the
    // handler sets it before it answers.
    EXPECT_EQ(t.call("shell_cmd", json::object(), "main", "http://127.0.0.1/").error(), "forbidden origin");
    EXPECT_FALSE(dispatched);
}

TEST(App, MalformedMessagesAndLibraryErrorsBecomeTexts) {
    TestApp t(builder(), config());
    // Goes around TestApp::call, which wraps its input in an object with a text `cmd` and so could
    // not send these shapes. There is no ten-second limit here: a message left without an answer
    // would hang the test.
    auto send = [&](json message) {
        return t.backend->page_invoke(*t.app, "main", "desktop://localhost/", message).get();
    };
    EXPECT_TRUE(send(json::array()).is_err());
    EXPECT_TRUE(send(json{{"cmd", 5}}).is_err());
    EXPECT_TRUE(send(json{{"cmd", "echo|now"}, {"args", "x"}}).is_err());
    // The message is well formed this time; the failure comes from get<int>() on a text inside the
    // pool task, and must come back as an error Result.
    EXPECT_TRUE(t.call("echo|throws", {{"x", "not a number"}}).is_err());
}

TEST(App, EventsReachPageListenersOfTheirWindowAndNativeListeners) {
    TestApp t(builder(), config());
    // Only "main" registers a listener, so "other" serves as the control that must receive
    // nothing. The returned id is kept because unlisten needs it.
    Result id = t.call("event|listen", {{"event", "menu://help"}});
    ASSERT_TRUE(id.is_ok());
    std::atomic<int> native{0};
    t.app->listen("menu://help", [&](const json& payload) { native += payload.get<int>(); });
    ASSERT_TRUE(t.app->emit("menu://help", 2).ok());
    t.app->emit("other://event", nullptr);
    // Queues an empty function behind what emit posted and waits for it, so the messages counted
    // next include that delivery. Without it the check could run too early.
    t.on_main([] { return 0; });  // let the posted delivery run
    auto messages = t.on_main([&] { return t.window()->page_messages(); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["event"], "menu://help");
    EXPECT_EQ(messages[0]["payload"], 2);
    EXPECT_EQ(native, 2);
    EXPECT_TRUE(t.on_main([&] { return t.window("other")->page_messages().empty(); }));

    ASSERT_TRUE(t.call("event|unlisten", {{"event", "menu://help"}, {"eventId", id.value()}}).is_ok());
    t.app->emit("menu://help", 1);
    t.on_main([] { return 0; });
    // The count stays at the one message from before unlisten; a second would mean the listener
    // was still registered.
    EXPECT_EQ(t.on_main([&] { return t.window()->page_messages().size(); }), 1u);
}

TEST(App, WindowOperationsFromAnyThread) {
    TestApp t(builder(), config());
    auto w = t.app->get_window("main");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->is_visible()) << "configured hidden";
    // From a pool thread the operation is posted; from the main thread it answers directly.
    std::promise<bool> done;
    t.app->spawn([&] {
        w->show();
        done.set_value(true);
    });
    done.get_future().get();
    EXPECT_TRUE(w->is_visible());
    t.window()->fail_show = "no display";
    // fail_show affects just the next show. Running on the main thread matters, since there the
    // operation is carried out directly and its error can reach the caller; a posted one has
    // already returned by then.
    EXPECT_EQ(t.on_main([&] { return w->show().error; }), "no display");
    EXPECT_TRUE(t.call("window|is_fullscreen").value() == false);
}

TEST(App, ExitEndsTheLoopWithItsCode) {
    TestApp t(builder(), config());
    t.app->spawn([&] { t.app->exit(7); });
    // wait_exit joins the loop thread, so the TestApp destructor finds nothing joinable and
    // returns without asking for a second exit, which keeps code 7.
    EXPECT_EQ(t.wait_exit(), 7);
}

// A thread the App does not wait for may hold its link past the App's end.
TEST(App, ItsLinkPostsWhileTheAppLivesAndFailsOnceItIsGone) {
    // Held by pointer so that the App can be ended in the middle of the test while the link lives
    // on.
    auto t = std::make_unique<TestApp>(builder(), config());
    std::shared_ptr<AppLink> link = t->app->link();
    bool ran = false;
    EXPECT_TRUE(link->alive());
    EXPECT_TRUE(link->run_on_main([&] { ran = true; }).ok());
    // The read of `ran` is queued after the function that sets it and happens on the same thread,
    // so it needs no lock.
    EXPECT_TRUE(t->on_main([&] { return ran; }));
    t.reset();
    EXPECT_FALSE(link->alive());
    EXPECT_EQ(link->run_on_main([] { ADD_FAILURE() << "ran after the App ended"; }).error, "the application has ended");
}

}  // namespace
}  // namespace framework
