// The shell in a real window (GTK under Xvfb): the menu bar, the quick-capture key grab, the tray
// menu as D-Bus shows it, and closing to hide. The application runs its loop on the main thread;
// the tests run on a thread of their own and drive it through the X server and the session bus.

#include "bundle/context.hpp"
#include "framework/platform.hpp"
#include "framework/services/error_reporting.hpp"
#include "framework/services/shell_open.hpp"
#include "lib/run.hpp"
#include "menu/menu.hpp"

#include <httplib.h>  // before the X headers, whose macros it would trip on
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#undef Status

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

namespace shell {
namespace {

using namespace std::chrono_literals;
using framework::json;

// The page: counts "n" key presses and records the shell's events.
constexpr const char* kPage = R"(<!doctype html><html><head><title>Wexly</title></head><body>
<textarea id="t" autofocus></textarea>
<script>
window.__events = [];
window.__keys = 0;
document.addEventListener('keydown', (e) => { if (e.key.toLowerCase() === 'n') window.__keys++; }, true);
Promise.all(['menu://new-note', 'menu://quick-capture', 'menu://help', 'tray://show'].map(
  (name) => window.__DESKTOP_INTERNALS__.listen(name, (e) => window.__events.push(e.event))))
  .then(() => { window.__ready = true; });
</script></body></html>)";

// Stands in for the application's own pages: main points the configuration at it, so the window
// loads the test page. Keys other than /index.html have no asset.
class PageTable : public framework::AssetTable {
public:
    std::optional<std::span<const std::uint8_t>> lookup(std::string_view key) const override {
        if (key != "/index.html") return std::nullopt;
        // The span points into a string constant, so it stays valid for the whole run. The length
        // leaves out the closing zero byte.
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kPage), std::strlen(kPage));
    }
    std::optional<std::string> get(std::string_view key) const override {
        if (key != "/index.html") return std::nullopt;
        return std::string(kPage);
    }
};

// Set by main before the test thread starts and owned there. It stays valid while tests run, since
// main joins that thread before the application goes away.
framework::App* g_app = nullptr;
// Guards the list below, which listeners fill while the test thread empties it.
std::mutex g_events_mutex;
std::vector<std::string> g_native_events;

// Runs fn on the thread of the GTK loop and waits for its result; an exception thrown by fn comes
// out of get() here. It must not be called from the main thread, which would then wait for a task
// only it can run.
template <class F> auto on_main(F fn) -> decltype(fn()) {
    using T = decltype(fn());
    // A packaged_task can only be moved, so it is held by a shared pointer to make the lambda
    // passed to run_on_main copyable.
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(fn));
    auto future = task->get_future();
    if (!g_app->run_on_main([task] { (*task)(); }).ok()) throw std::runtime_error("loop gone");
    return future.get();
}

// GTK objects belong to the main thread, so call this only from inside on_main.
GtkWindow* main_gtk_window() { return static_cast<GtkWindow*>(g_app->get_window("main")->native_window()); }

// Searches depth first and returns the first widget of the type, or null. T is only a tag naming
// the type: the pointer is really the widget and must be cast back before use, never read through
// as a T.
template <class T> T* find_child(GtkWidget* widget) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, T::type())) return reinterpret_cast<T*>(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    T* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = find_child<T>(GTK_WIDGET(c->data));
    // Frees only the list; the widgets still belong to their container.
    g_list_free(children);
    return found;
}
// The GTK type macros are function calls and cannot be template arguments, so these tags carry
// them to find_child.
struct MenuBarType { static GType type() { return GTK_TYPE_MENU_BAR; } };
struct WebViewType { static GType type() { return WEBKIT_TYPE_WEB_VIEW; } };

// Evaluates `script` in the page (in the script world named `world`, else the page's own) and
// returns its value as JSON text.
std::string page_eval(const std::string& script, const char* world = nullptr) {
    // Two waits are needed: on_main returns once the evaluation has started, and the future is
    // filled later from the loop. Waiting for it inside on_main would block the very loop that has
    // to deliver the answer.
    auto promise = std::make_shared<std::promise<std::string>>();
    auto future = promise->get_future();
    on_main([&] {
        auto* view = reinterpret_cast<WebKitWebView*>(find_child<WebViewType>(GTK_WIDGET(main_gtk_window())));
        // The C callback takes one plain pointer, so a heap copy of the shared pointer travels
        // through it and is deleted at the end of the callback.
        auto* holder = new std::shared_ptr<std::promise<std::string>>(promise);
        webkit_web_view_evaluate_javascript(
            view, script.c_str(), -1, world, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* p = static_cast<std::shared_ptr<std::promise<std::string>>*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                // Stays in place for undefined, which has no JSON form, so undefined and null look
                // the same to the caller.
                std::string text = "null";
                if (value) {
                    char* json = jsc_value_to_json(value, 0);
                    if (json) text = json;
                    g_free(json);
                    g_object_unref(value);
                } else if (error) {
                    // A script error becomes the returned text, so the comparison in the test
                    // fails and prints the message.
                    text = std::string("\"error: ") + error->message + "\"";
                    g_error_free(error);
                }
                (*p)->set_value(text);
                delete p;
            },
            holder);
        return 0;
    });
    return future.get();
}

// Polls `probe` until it holds, for at most `budget`.
bool eventually(const std::function<bool()>& probe, std::chrono::milliseconds budget = 10s) {
    // The budget bounds when a new probe may start, not how long one takes. The last call after
    // the loop catches a condition that came true during the final sleep.
    auto end = std::chrono::steady_clock::now() + budget;
    while (std::chrono::steady_clock::now() < end) {
        if (probe()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return probe();
}

// Waits for the command to end and returns what it printed. Error output is merged in, so a
// failing xdotool or gdbus explains itself in the test's message; the exit status is not looked
// at.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    pclose(pipe);
    return out;
}

std::vector<std::string> take_native_events() {
    std::lock_guard lock(g_events_mutex);
    // Hands over the list and leaves an empty one in a single step under the lock, so no event is
    // lost or reported twice.
    return std::exchange(g_native_events, {});
}

bool window_visible() { return on_main([] { return bool(gtk_widget_get_visible(GTK_WIDGET(main_gtk_window()))); }); }

// Gives the main window the X input focus (there is no window manager under Xvfb).
void focus_main_window() {
    // The X window id is fetched on the main thread, but xdotool must run outside it: the loop has
    // to stay free to handle the focus change.
    auto xid = on_main([] {
        GtkWindow* w = main_gtk_window();
        gtk_window_present(w);
        return GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(w)));
    });
    run("xdotool windowfocus --sync " + std::to_string(xid));
    // xdotool waits for the X server only; keys reach the menu and the page properly once GTK has
    // noticed the focus as well.
    ASSERT_TRUE(eventually([] { return on_main([] { return bool(gtk_window_has_toplevel_focus(main_gtk_window())); }); }));
}

std::string bus_name() {
    return on_main([] {
        // Gives the connection the process shares for the session bus, so its unique name also
        // reaches the tray objects. The name is copied before the reference is dropped, and is
        // empty without a bus.
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        std::string name = bus ? g_dbus_connection_get_unique_name(bus) : "";
        if (bus) g_object_unref(bus);
        return name;
    });
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The page sets __ready only after its listeners are registered; an event sent earlier
        // would be missed. The longer budget covers the first load.
        ASSERT_TRUE(eventually([] { return page_eval("window.__ready === true") == "true"; }, 20s))
            << page_eval("document.title");
        // All tests share one window and one page, so both event logs and the key count are
        // emptied before each.
        take_native_events();
        page_eval("window.__events = []; window.__keys = 0; true");
    }
};

TEST_F(RealWindow, TheMenuBarShowsTheSixMenus) {
    auto titles = on_main([] {
        std::vector<std::string> out;
        auto* bar = reinterpret_cast<GtkWidget*>(find_child<MenuBarType>(GTK_WIDGET(main_gtk_window())));
        // A missing or hidden bar leaves the list empty, which then fails the comparison instead
        // of crashing the loop.
        if (!bar || !gtk_widget_get_mapped(bar)) return out;
        GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
        for (GList* i = items; i; i = i->next) out.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)));
        g_list_free(items);
        return out;
    });
    EXPECT_EQ(titles, (std::vector<std::string>{"Wexly", "File", "Edit", "View", "Window", "Help"}));
    // A picture of the screen with the File menu open, kept beside the test for a look.
    on_main([] {
        auto* bar = GTK_MENU_SHELL(find_child<MenuBarType>(GTK_WIDGET(main_gtk_window())));
        GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
        // Index 1 is File, since Wexly comes first. Selecting the item opens its menu, and the
        // wait below allows for it not being on screen at once.
        gtk_menu_shell_select_item(bar, GTK_WIDGET(g_list_nth_data(items, 1)));
        g_list_free(items);
        return 0;
    });
    EXPECT_TRUE(eventually([] {
        return on_main([] {
            auto* bar = GTK_MENU_SHELL(find_child<MenuBarType>(GTK_WIDGET(main_gtk_window())));
            GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
            GtkWidget* file = gtk_menu_item_get_submenu(GTK_MENU_ITEM(g_list_nth_data(items, 1)));
            g_list_free(items);
            return bool(gtk_widget_get_mapped(file));
        });
    }));
    on_main([] {
        GdkWindow* root = gdk_get_default_root_window();
        // Taken from the root window because an open menu is an X window of its own and would be
        // absent from a picture of the main one. Without a picture nothing is saved and the test
        // goes on.
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
        if (shot) gdk_pixbuf_save(shot, "shell-window.png", "png", nullptr, nullptr);
        if (shot) g_object_unref(shot);
        // Closes the menu again, since an open one would take the keys sent by later tests.
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(find_child<MenuBarType>(GTK_WIDGET(main_gtk_window()))));
        return 0;
    });
    // The page keeps the configured size below the bar.
    EXPECT_EQ(page_eval("[window.innerWidth, window.innerHeight]"), "[1200,800]");
}

TEST_F(RealWindow, MenuKeysMakeOneEventEachAndThePageDoesNotSeeThem) {
    struct Case { const char* keys; const char* event; };
    const Case cases[] = {
        {"ctrl+n", "menu://new-note"},
        {"ctrl+shift+n", "menu://quick-capture"},
        {"ctrl+question", "menu://help"},
    };
    focus_main_window();
    for (const auto& c : cases) {
        // Cleared for each case, so a length of 1 below can only come from this key press.
        page_eval("window.__events = []; window.__keys = 0; true");
        take_native_events();
        run(std::string("xdotool key --clearmodifiers ") + c.keys);
        ASSERT_TRUE(eventually([] { return page_eval("window.__events.length") == "1"; })) << c.keys;
        EXPECT_EQ(page_eval("window.__events"), std::string("[\"") + c.event + "\"]") << c.keys;
        // The page counts n presses in the capture phase, before its own elements see them, so
        // zero means the menu took the key first.
        EXPECT_EQ(page_eval("window.__keys"), "0") << c.keys;
        EXPECT_EQ(take_native_events(), (std::vector<std::string>{c.event})) << c.keys;
    }
    // A plain "n" still reaches the page.
    run("xdotool key n");
    // Also proves that the counter works; without this, the zeros above would say little.
    EXPECT_TRUE(eventually([] { return page_eval("window.__keys") == "1"; }));
}

TEST_F(RealWindow, EditMenuKeysCutAndPasteInThePage) {
    focus_main_window();
    page_eval("const t = document.getElementById('t'); t.value = ''; t.focus(); true");
    run("xdotool type hello");
    // xdotool returns before the page has handled the keys, so each step waits for its outcome
    // before the next is sent.
    ASSERT_TRUE(eventually([] { return page_eval("document.getElementById('t').value") == "\"hello\""; }));
    run("xdotool key --clearmodifiers ctrl+a ctrl+x");
    EXPECT_TRUE(eventually([] { return page_eval("document.getElementById('t').value") == "\"\""; }));
    // The cut put hello on the clipboard and pasting does not use it up, so two pastes give
    // hellohello.
    run("xdotool key --clearmodifiers ctrl+v ctrl+v");
    EXPECT_TRUE(eventually([] { return page_eval("document.getElementById('t').value") == "\"hellohello\""; }));
}

// The Open Note panel on screen, or null.
GtkWidget* open_panel() {
    // Call on the main thread only. A panel that exists but is not mapped does not count, so null
    // also means it has been closed.
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w && !found; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

TEST_F(RealWindow, ControlOOpensTheOpenNotePanelWithoutBlockingTheLoop) {
    focus_main_window();
    run("xdotool key --clearmodifiers ctrl+o");
    ASSERT_TRUE(eventually([] { return on_main([] { return open_panel() != nullptr; }); }));
    // Everything is read in one call on the main thread, so the panel cannot change or close
    // between the questions.
    auto [title, filters, multiple] = on_main([] {
        GtkWidget* panel = open_panel();
        std::vector<std::string> names;
        GSList* list = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(panel));
        for (GSList* f = list; f; f = f->next) names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
        g_slist_free(list);
        return std::tuple{std::string(gtk_window_get_title(GTK_WINDOW(panel))), names,
                          bool(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(panel)))};
    });
    EXPECT_EQ(title, "Open Note");
    EXPECT_EQ(filters, (std::vector<std::string>{"Notes"}));
    EXPECT_TRUE(multiple);
    // The page keeps answering while the panel is open.
    EXPECT_EQ(page_eval("1 + 1"), "2");
    // Sends the answer the Cancel button would give. The comma expression gives the lambda a
    // value, as gtk_dialog_response has none.
    on_main([] { return gtk_dialog_response(GTK_DIALOG(open_panel()), GTK_RESPONSE_CANCEL), 0; });
    EXPECT_TRUE(eventually([] { return on_main([] { return open_panel() == nullptr; }); }));
    EXPECT_TRUE(take_native_events().empty());
}

TEST_F(RealWindow, SuperShiftNReachesThePageAsQuickCapture) {
    // The window is not focused first: the shortcut is grabbed for the whole display and must work
    // whichever window has the focus.
    run("xdotool key super+shift+n");
    ASSERT_TRUE(eventually([] { return page_eval("window.__events.length") == "1"; }));
    EXPECT_EQ(page_eval("window.__events"), "[\"menu://quick-capture\"]");
}

TEST_F(RealWindow, TheTrayMenuOverDBusHoldsItsThreeItems) {
    std::string name = bus_name();
    // Asks for item 0, the root, to unlimited depth (-1), with an empty list meaning all
    // properties. The double dash keeps gdbus from reading -1 as an option.
    std::string layout = run("gdbus call --session --dest " + name +
                             " --object-path /org/ayatana/NotificationItem/wexly_tray/Menu"
                             " --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'");
    // The positions of the labels in the printed reply stand for the order of the items in the
    // menu.
    auto at = [&](const std::string& s) { return layout.find(s); };
    ASSERT_NE(at("'Show Wexly'"), std::string::npos) << layout;
    EXPECT_LT(at("'Show Wexly'"), at("'Quick Capture'"));
    EXPECT_LT(at("'Quick Capture'"), at("'separator'"));
    EXPECT_LT(at("'separator'"), at("'Quit Wexly'"));
    std::string props = run("gdbus call --session --dest " + name +
                            " --object-path /org/ayatana/NotificationItem/wexly_tray"
                            " --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Id");
    EXPECT_NE(props.find("'wexly-tray'"), std::string::npos) << props;
}

TEST_F(RealWindow, TheWindowAndTheTrayShowTheApplicationIcon) {
    std::vector<int> sizes;
    on_main([&] {
        // The list is ours to free, but the pictures in it are not.
        GList* icons = gtk_window_get_default_icon_list();
        for (GList* i = icons; i; i = i->next) sizes.push_back(gdk_pixbuf_get_width(GDK_PIXBUF(i->data)));
        g_list_free(icons);
        return 0;
    });
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256, 512}));
    auto prop = [](const char* name) {
        return run("gdbus call --session --dest " + bus_name() +
                   " --object-path /org/ayatana/NotificationItem/wexly_tray"
                   " --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem " + name);
    };
    EXPECT_NE(prop("IconName").find("'wexly-desktop'"), std::string::npos) << prop("IconName");
    std::string theme = prop("IconThemePath");
    // The reply is printed like (<'/some/dir'>,), so the first and last quotes enclose the path.
    // With no quote both searches give npos, and with a single one the same place, so the check
    // below catches either.
    auto open = theme.find('\''), close = theme.rfind('\'');
    ASSERT_NE(open, close) << theme;
    std::filesystem::path dir = theme.substr(open + 1, close - open - 1);
    // An icon theme is looked up by size and category, so the file has to lie in exactly this
    // subfolder for IconName to find it.
    EXPECT_TRUE(std::filesystem::exists(dir / "hicolor/64x64/apps/wexly-desktop.png")) << theme;
}

// The dbusmenu id of the item labelled `label`.
std::string tray_item_id(const std::string& label) {
    std::string layout = run("gdbus call --session --dest " + bus_name() +
                             " --object-path /org/ayatana/NotificationItem/wexly_tray/Menu"
                             " --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'");
    std::smatch m;
    // Items are printed like (3, {'label': <'Show Wexly'>}, ...), from which this takes 3.
    // Excluding the closing brace keeps the match within one item, so an id is not paired with the
    // label of a later one. The label is used as a pattern, so it must hold no regex characters.
    std::regex item("\\((\\d+), \\{[^}]*'label': <'" + label + "'>");
    return std::regex_search(layout, m, item) ? m[1].str() : "";
}

TEST_F(RealWindow, ClosingHidesAndTheTrayOrTheShortcutBringsItBack) {
    on_main([] { return gtk_window_close(main_gtk_window()), 0; });
    // The GTK window is still there to be asked, which shows that closing hid it rather than
    // destroyed it.
    ASSERT_TRUE(eventually([] { return !window_visible(); }));
    std::string id = tray_item_id("Show Wexly");
    ASSERT_FALSE(id.empty());
    // Plays the desktop's part in a click: the item's id, the event name, an unused value and a
    // time of 0.
    run("gdbus call --session --dest " + bus_name() +
        " --object-path /org/ayatana/NotificationItem/wexly_tray/Menu"
        " --method com.canonical.dbusmenu.Event -- " + id + " clicked '<0>' 0");
    ASSERT_TRUE(eventually(window_visible));
    // The page was kept alive while hidden, so it receives the event without being loaded again.
    EXPECT_TRUE(eventually([] { return page_eval("window.__events") == "[\"tray://show\"]"; }));

    // The close shortcut belongs to the window and needs its focus, while the quick-capture key
    // sent next must work with the window hidden.
    focus_main_window();
    run("xdotool key --clearmodifiers ctrl+w");
    ASSERT_TRUE(eventually([] { return !window_visible(); }));
    run("xdotool key super+shift+n");
    EXPECT_TRUE(eventually(window_visible));
}

// The link script decides by the shell service's own scheme list: a new-window link it takes over
// has its default action cancelled (seen by a page listener registered after it) and reaches the opener.
TEST_F(RealWindow, NewWindowLinksOfTheOpenableSchemesGoToTheOpener) {
    // Static because the opener stays set in the service when the test is over; it must not refer
    // to variables that are gone by then.
    static std::mutex opened_mutex;
    static std::vector<std::string> opened;
    g_app->service<framework::ShellOpenService>()->set_opener([](const std::string& url) {
        std::lock_guard lock(opened_mutex);
        opened.push_back(url);
        return framework::Status::success();
    });
    struct Case { const char* href; bool new_window; bool taken; };
    // A link is taken only if it opens a new window and has an openable scheme: the last row fails
    // the first condition, the file and wexly rows the second. TEL in capitals counts as tel.
    const Case cases[] = {
        {"https://wexly.to/docs", true, true},  {"mailto:ada@wexly.test", true, true},
        {"TEL:+33123456789", true, true},       {"file:///etc/passwd", true, false},
        {"wexly://callback", true, false},      {"https://wexly.to/same-window", false, false},
    };
    json rows = json::array();
    for (const auto& k : cases) rows.push_back({k.href, k.new_window});
    // The recording listener reads defaultPrevented first and only then cancels the click itself,
    // so links the shell left alone do not navigate the test page away. It is removed at the end
    // so that later clicks behave normally.
    std::string taken = page_eval(R"((() => {
      const taken = {};
      const record = (e) => { const a = e.target.closest('a'); taken[a.dataset.probe] = e.defaultPrevented; e.preventDefault(); };
      document.addEventListener('click', record);
      for (const [href, blank] of )" + rows.dump() + R"() {
        const a = document.createElement('a');
        a.href = href;
        a.dataset.probe = href;
        if (blank) a.target = '_blank';
        document.body.append(a);
        a.click();
        a.remove();
      }
      document.removeEventListener('click', record);
      return taken;
    })())");
    json expected = json::object();
    for (const auto& k : cases) expected[k.href] = k.taken;
    EXPECT_EQ(json::parse(taken), expected);
    // The address arrives with its scheme in lower case, as the browser normalises it. The list is
    // in sorted order to match the copy below, so the order of the opener's calls does not matter.
    const std::vector<std::string> want = {"https://wexly.to/docs", "mailto:ada@wexly.test", "tel:+33123456789"};
    auto sorted_opened = [] {
        std::lock_guard lock(opened_mutex);
        auto copy = opened;
        std::sort(copy.begin(), copy.end());
        return copy;
    };
    EXPECT_TRUE(eventually([&] { return sorted_opened() == want; })) << ::testing::PrintToString(sorted_opened());
}

// Runs `fn` on the main thread with the window's web view.
template <class F> auto with_view(F fn) {
    return on_main([fn] { return fn(reinterpret_cast<WebKitWebView*>(find_child<WebViewType>(GTK_WIDGET(main_gtk_window())))); });
}

// Binary calls through the web process extension carry the relay's page key, and the window refuses
// one with another. The page's bridge takes the extension's call function before page scripts run;
// the key comes from the relay's world, where a test script hands the extension another key, and a
// fresh load of the page hands it the relay's own again.
TEST_F(RealWindow, BinaryCallsThroughTheExtensionNeedThePageKey) {
    constexpr const char* relay = "desktop-bridge";
    // Both functions are looked for from each side: the key setter exists in the relay's world,
    // and the page's own world sees neither it nor the call function.
    ASSERT_EQ(page_eval("typeof window.__desktopBinaryKey", relay), "\"function\"");
    EXPECT_EQ(page_eval("typeof window.__desktopBinaryCall"), "\"undefined\"");
    EXPECT_EQ(page_eval("typeof window.__desktopBinaryKey"), "\"undefined\"");
    // Sends four bytes that are no proper select message. The complaint about the message shows
    // the key was accepted and the call reached the decoder, whereas a wrong key is turned away as
    // a forbidden origin.
    auto answer = [] {
        page_eval(R"(window.__answer = null;
          window.__DESKTOP_INTERNALS__.request('sql|select', new ArrayBuffer(4))
            .then(() => { window.__answer = 'answered'; }, (e) => { window.__answer = e.message; }); true)");
        std::string text;
        // The probe stores each reading, so the value that ended the wait is the one returned;
        // after a timeout that is null.
        eventually([&] { return (text = page_eval("window.__answer")) != "null"; });
        return text;
    };
    EXPECT_EQ(answer(), "\"invalid message: malformed select\"");
    // Nothing goes through the relay's world on the extension's road.
    page_eval(R"(window.__relayed = 0;
      window.addEventListener('desktop-bridge:request', () => { window.__relayed++; }, true); true)", relay);
    EXPECT_EQ(page_eval("window.__desktopBinaryKey('not-the-key')", relay), "true");
    EXPECT_EQ(answer(), "\"forbidden origin\"");
    // Neither refusal nor answer came by way of the relay's request event, so the binary road does
    // not fall back to it after a wrong key.
    EXPECT_EQ(page_eval("window.__relayed", relay), "0");

    // The old page stays ready until the reload takes hold. This mark disappears with it, so
    // waiting for ready without the mark means the new page has loaded.
    page_eval("window.__before = true; true");
    with_view([](WebKitWebView* view) { return webkit_web_view_reload(view), 0; });
    ASSERT_TRUE(eventually([] { return page_eval("window.__ready === true && !window.__before") == "true"; }, 20s));
    EXPECT_EQ(answer(), "\"invalid message: malformed select\"");
}

// Asks for `constraints` and answers what the page got: "stream:<track kinds>" or the error's name.
constexpr const char* kAskMedia = R"(window.__ask = (constraints) => navigator.mediaDevices.getUserMedia(constraints).then(
  (stream) => {
    const kinds = stream.getTracks().map((t) => t.kind).sort().join(',');
    stream.getTracks().forEach((t) => t.stop());
    return 'stream:' + kinds;
  },
  (e) => e.name);)";

// A page of another origin, served while the test runs.
struct ForeignPage {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    explicit ForeignPage(std::string html) {
        // The text is captured by value because the handler outlives the constructor's argument.
        server.Get("/", [html](const httplib::Request&, httplib::Response& res) { res.set_content(html, "text/html"); });
        // A free port chosen by the system also makes this an origin different from the app's
        // page. Binding comes before the thread so that url() is right at once.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~ForeignPage() {
        // The listening call returns only after stop(), so joining first would wait for ever.
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
};

// A setting of the shared web view that outlasts a page load, so the test that turns it on turns
// it off again.
void use_mock_capture_devices(bool on) {
    with_view([on](WebKitWebView* view) {
        return webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), on), 0;
    });
}

// Starts `call` (a promise) in the page and answers what it settles to.
std::string settled(const std::string& call) {
    // The evaluation does not wait for promises, so the result is parked in __media and polled.
    // The asking function is defined anew each time because a page load discards it. It turns a
    // refusal into the error's name, so refusals settle too.
    page_eval(std::string(kAskMedia) + "window.__media = null; (" + call + ").then((r) => { window.__media = r; }); true");
    std::string answer;
    eventually([&] { return (answer = page_eval("window.__media")) != "null"; }, 15s);
    return answer;
}

// The microphone goes to the app's own page and to nothing else: not the camera, not a page of another
// origin framed in the app's page (even one the frame lets use the microphone), not such a page loaded in
// the window itself. WebKit's mock devices stand in for a microphone and a camera.
TEST_F(RealWindow, OnlyTheAppPageGetsTheMicrophoneAndOnlyTheMicrophone) {
    // The page asks by itself only when framed and posts the answer to its parent. Loaded in the
    // window directly it just defines the function, and the test does the asking.
    ForeignPage foreign(std::string("<!doctype html><script>") + kAskMedia +
                        "if (parent !== window) window.__ask({ audio: true }).then((r) => parent.postMessage(r, '*'));"
                        "</script>");
    ASSERT_GT(foreign.port, 0);
    use_mock_capture_devices(true);
    // Noted before the window is sent elsewhere, to find the way back at the end.
    const std::string app_url = with_view([](WebKitWebView* view) { return std::string(webkit_web_view_get_uri(view)); });

    struct Case { const char* constraints; const char* answer; };
    // Asking for both devices is refused as a whole; it is not cut down to the microphone alone.
    const Case cases[] = {
        {"{ audio: true }", "\"stream:audio\""},
        {"{ video: true }", "\"NotAllowedError\""},
        {"{ audio: true, video: true }", "\"NotAllowedError\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settled(std::string("window.__ask(") + c.constraints + ")"), c.answer) << c.constraints;

    // The listener is added before the frame, so its answer cannot come too early. The allow
    // attribute hands the frame the microphone as far as the page can, leaving the refusal to the
    // shell.
    EXPECT_EQ(settled("new Promise((resolve) => { addEventListener('message', (e) => resolve(e.data), { once: true });"
                      "const f = document.createElement('iframe'); f.allow = 'microphone'; f.src = '" + foreign.url() +
                      "'; document.body.append(f); })"),
              "\"NotAllowedError\"");

    with_view([&](WebKitWebView* view) { return webkit_web_view_load_uri(view, foreign.url().c_str()), 0; });
    // The old page goes on answering until the new one replaces it, so the address is checked
    // together with the load state.
    ASSERT_TRUE(eventually([&] {
        return page_eval("location.href + ' ' + document.readyState") == "\"" + foreign.url() + " complete\"";
    }));
    EXPECT_EQ(settled("window.__ask({ audio: true })"), "\"NotAllowedError\"");

    // Back on the app's page, freshly loaded, the microphone is its own again.
    with_view([&](WebKitWebView* view) { return webkit_web_view_load_uri(view, app_url.c_str()), 0; });
    // The foreign page never sets __ready, so seeing it true means the app's page is back and its
    // script has run.
    ASSERT_TRUE(eventually([] { return page_eval("window.__ready === true") == "true"; }, 20s));
    EXPECT_EQ(settled("window.__ask({ audio: true })"), "\"stream:audio\"");
    use_mock_capture_devices(false);
}

}  // namespace
}  // namespace shell

// Another client taking Super+Shift+N first: grabs it, says "held", and keeps it until stdin closes.
int hold_quick_capture_key() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym("n"));
    // X matches the modifiers of a grab exactly, so Caps Lock or Num Lock being on would let the
    // key through. The four grabs cover both locks off, either one on, and both on.
    for (unsigned extra : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(display, code, ShiftMask | Mod4Mask | extra, DefaultRootWindow(display), False, GrabModeAsync,
                 GrabModeAsync);
    // Makes the server handle the grabs before anything is printed. If the key is already taken,
    // the error arrives here and Xlib's default handler ends the process without saying held.
    XSync(display, False);
    std::puts("held");
    // Output to a pipe is buffered, so without this the reader would wait for a line that has not
    // left the process.
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    // Closing the connection releases the grabs.
    XCloseDisplay(display);
    return 0;
}

int main(int argc, char** argv) {
    // Decided before anything else, so the helper process builds no application and takes no grab
    // other than its own.
    if (argc > 1 && std::string(argv[1]) == "--hold-quick-capture-key") return hold_quick_capture_key();
    ::testing::InitGoogleTest(&argc, argv);
    auto builder = shell::make_builder(std::make_shared<framework::ErrorReporter>("wexly-desktop@0.4.1", std::nullopt));
    // The configuration receives only a pointer to the table, and being static keeps it alive
    // longer than the application.
    static shell::PageTable page;
    auto config = bundle::build_app_context();
    config.assets = &page;
    auto app = builder.build(std::move(config), framework::make_platform_backend(argc, argv));
    shell::g_app = app.get();
    // Registered before the loop runs and kept for the whole run. This second log lets tests
    // compare what was sent inside the application with what the page received.
    for (const char* name : {shell::EVENT_MENU_NEW_NOTE, shell::EVENT_MENU_QUICK_CAPTURE, shell::EVENT_MENU_HELP,
                             shell::EVENT_TRAY_SHOW})
        app->listen(name, [name](const framework::json&) {
            std::lock_guard lock(shell::g_events_mutex);
            shell::g_native_events.push_back(name);
        });
    std::promise<void> ready;
    // Counts as a failure until the tests have given their own result.
    int result = 1;
    std::thread tests([&] {
        // The tests call into the loop and wait for it, so they must not begin before it reports
        // that it is ready.
        ready.get_future().wait();
        result = RUN_ALL_TESTS();
        // Ends the loop so that run() below returns; otherwise the process would stay open after
        // the last test.
        app->exit(result);
    });
    app->run([&](framework::App&, const framework::RunEvent& e) {
        // A promise can be fulfilled only once, so this relies on the loop reporting Ready a
        // single time.
        if (e.kind == framework::RunEventKind::Ready) ready.set_value();
    });
    // Joined before returning, because the thread uses variables of this function and the join
    // makes its write to result visible here.
    tests.join();
    return result;
}
