// The ways an accepted address is opened: their order, a stand-in xdg-open on PATH, and a stand-in
// desktop portal on a private session bus.

#include "commands/system_opener.hpp"
#include "temp_dir.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace shell {
namespace {

using framework::Status;
using shell::testing::ScopedEnv;
using shell::testing::TempDir;

TEST(OpenByFirstRoute, StopsAtTheFirstRouteThatOpensAndNamesEveryReasonWhenNoneDoes) {
    std::vector<std::string> tried;
    auto route = [&](std::string name, bool opens) {
        // `name` and `opens` are copied because the route runs after this lambda has returned;
        // `tried` is shared by reference to keep one log.
        return OpenRoute{name, [&tried, name, opens](const std::string& url) {
                             tried.push_back(name + " " + url);
                             return opens ? Status::success() : Status::failure(name + " failed");
                         }};
    };
    EXPECT_TRUE(open_by_first_route({route("a", false), route("b", true), route("c", true)}, "https://x").ok());
    // Route c is missing from the log, so nothing runs after the first success.
    EXPECT_EQ(tried, (std::vector<std::string>{"a https://x", "b https://x"}));

    tried.clear();
    Status none = open_by_first_route({route("a", false), route("b", false)}, "mailto:y");
    EXPECT_EQ(none.error, "no program could open the address (a: a failed; b: b failed)");
    EXPECT_EQ(tried.size(), 2u);
}

// A stand-in xdg-open on PATH that records its arguments, one per line, and then runs `then`.
struct StandInXdgOpen {
    // Declared before `path`, whose initialiser reads dir.root; members are initialised in this
    // order.
    TempDir dir;
    // The script's directory comes first and so hides an installed xdg-open. The old PATH stays
    // behind it, so that the script can still find programs such as sleep.
    ScopedEnv path{"PATH", dir.root.string() + ":" + std::getenv("PATH")};
    explicit StandInXdgOpen(const std::string& then) {
        auto script = dir.root / "xdg-open";
        // The temporary stream closes at the end of this statement; a script still open for
        // writing could not be executed. "$@" in quotes keeps each argument whole.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                     (dir.root / "args").string() + "\"\n" + then + "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // Gives an empty string when the script never ran.
    std::string args() const {
        std::ifstream in(dir.root / "args");
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST(OpenWithXdgOpen, PassesTheAddressAsOneArgumentAndReadsTheExitStatus) {
    struct Case {
        std::string then;
        std::string error;
    };
    // In the last case $$ is the script's own process, so it dies by a signal and leaves no exit
    // status to read.
    const Case cases[] = {
        {"exit 0", ""},
        {"exit 3", "no browser found"},
        {"exit 4", "exited with status 4"},
        {"kill -9 $$", "xdg-open ended abnormally"},
    };
    // The space, the semicolon and $(id) would be split or expanded if a shell saw the address.
    const std::string url = "https://wexly.test/oauth/authorize?a=1&b=two words;$(id)";
    for (const auto& k : cases) {
        StandInXdgOpen stand_in(k.then);
        EXPECT_EQ(open_with_xdg_open(url).error, k.error) << k.then;
        // Holds for the failing cases too, because the arguments are written before `then` runs. A
        // split address would show as more than one line.
        EXPECT_EQ(stand_in.args(), url + "\n") << k.then;
    }
}

TEST(OpenWithXdgOpen, ABrowserThatStaysInTheForegroundCountsAsOpened) {
    // exec puts sleep in place of the shell, so the process being waited for is the long-running
    // one itself.
    StandInXdgOpen stand_in("exec sleep 3 >/dev/null 2>&1");
    auto started = std::chrono::steady_clock::now();
    // The program runs for 3 seconds and the wait is 200 ms, so no exit status is known in time,
    // and that counts as success.
    EXPECT_TRUE(open_with_xdg_open("https://wexly.test/", std::chrono::milliseconds(200)).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << "did not wait for the browser";
}

TEST(OpenWithXdgOpen, WithoutXdgOpenSaysSo) {
    TempDir empty;
    // Replaces PATH instead of extending it, so an installed xdg-open cannot be found.
    ScopedEnv path("PATH", empty.root.string());
    Status st = open_with_xdg_open("https://wexly.test/");
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.error.find("xdg-open"), std::string::npos) << st.error;
}

// A desktop portal that answers each OpenURI with `response` on the request object.
class StandInPortal {
public:
    explicit StandInPortal(guint32 response) : response_(response) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        // GDBus delivers method calls on the context that is the thread's default at registration,
        // so this must come before the object is registered.
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        // Has its own connection instead of the process-wide shared one, so it can be closed with
        // this object.
        connection_ = g_dbus_connection_new_for_address_sync(
            address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        static const char* xml =
            "<node><interface name='org.freedesktop.portal.OpenURI'><method name='OpenURI'>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
            "<arg type='o' direction='out'/></method></interface></node>";
        info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop", info_->interfaces[0],
                                          &vtable, this, nullptr, nullptr);
        // The name is requested after the object is registered and the call is synchronous, so
        // callers can reach the portal as soon as the constructor returns.
        GVariant* owned = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
            nullptr, nullptr);
        if (owned) g_variant_unref(owned);
        // A context belongs to one thread at a time; it is given up here so that the new thread
        // can take it.
        g_main_context_pop_thread_default(context_);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    ~StandInPortal() {
        g_main_loop_quit(loop_);
        g_main_context_wakeup(context_);
        // Nothing below may be released before this, because the loop's thread uses the context,
        // the connection and, in on_call, the members.
        thread_.join();
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        g_dbus_node_info_unref(info_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    // Returns a copy under the lock, since on_call appends from the loop's thread.
    std::vector<std::string> uris() {
        std::lock_guard lock(mutex_);
        return uris_;
    }

private:
    // Records the address, answers with the path of a request object, then sends the result as a
    // Response signal from that path.
    static void on_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<StandInPortal*>(data);
        const gchar* parent = nullptr;
        const gchar* uri = nullptr;
        GVariant* options = nullptr;
        // &s borrows the strings from `parameters`, while @a{sv} hands over a reference that is
        // released below.
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &uri, &options);
        const gchar* token = "t";
        g_variant_lookup(options, "handle_token", "&s", &token);
        // Builds the request path from the caller's unique name: ":1.42" loses its colon and
        // becomes "1_42". With the token "t" the path ends in request/1_42/t.
        std::string name = sender + 1;
        for (char& c : name)
            if (c == '.') c = '_';
        // `token` may point into `options`, so it is copied into the path before `options` is
        // released.
        std::string path = "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
        {
            std::lock_guard lock(self->mutex_);
            self->uris_.push_back(uri);
        }
        g_variant_unref(options);
        // The reply goes out before the signal and takes over the invocation, which must not be
        // used afterwards.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        g_dbus_connection_emit_signal(connection, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(u@a{sv})", self->response_,
                                                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                      nullptr);
    }

    guint32 response_;
    GMainContext* context_;
    GMainLoop* loop_;
    GDBusConnection* connection_;
    GDBusNodeInfo* info_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> uris_;
};

class OpenWithPortal : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        // Starts a private bus and points the session bus address at it, so the user's own desktop
        // portal is not involved.
        g_test_dbus_up(bus_);
    }
    void TearDown() override {
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    GTestDBus* bus_ = nullptr;
};

TEST_F(OpenWithPortal, WaitsForThePortalsAnswer) {
    EXPECT_FALSE(open_with_portal("https://wexly.test/").ok()) << "no portal on the bus";
    struct Case {
        guint32 response;
        std::string error;
    };
    const Case cases[] = {
        {0, ""},
        {1, "the choice of a program was cancelled"},
        {2, "the desktop portal could not open it"},
    };
    for (const auto& k : cases) {
        // Made anew for each case; closing its connection at the end of the round frees the bus
        // name for the next one.
        StandInPortal portal(k.response);
        EXPECT_EQ(open_with_portal("https://wexly.test/a?b=c d", std::chrono::seconds(10)).error, k.error);
        // Exactly one call, with the space in the address left as it was.
        EXPECT_EQ(portal.uris(), std::vector<std::string>{"https://wexly.test/a?b=c d"});
    }
}

}  // namespace
}  // namespace shell
