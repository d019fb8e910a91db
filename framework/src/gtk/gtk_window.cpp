// A window of the GTK backend: a GtkWindow holding a WebKitWebView with the page scripts, the
// message bridge and event delivery, and the window operations and events.

#include "gtk_internal.hpp"
#include "gtk_media_capture.hpp"

#include "framework/page_message.hpp"
#include "framework/url.hpp"
#include "page_scripts.hpp"
#include "web_extension/page_calls.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace framework::gtk {

namespace {

// The script world of the relay between the page's bridge and the message handler.
constexpr const char* kBridgeWorld = page_calls::kBridgeWorld;

// The result has 32 hexadecimal digits of 4 bits each, 128 bits in length. The constructor makes
// one key per window and gives it to the relay script; on_script_message compares the key in a
// call with it.
std::string random_key() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 32; ++i) key.push_back(hex[rd() % 16]);
    return key;
}

// Compact JSON that never throws on invalid UTF-8 (replaced instead).
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world = nullptr) {
    static const char* const allow[] = {"desktop://*/*", nullptr};
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow, nullptr)
              : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager holds its own reference after the add, so the one from the constructor call is
    // released here.
    webkit_user_script_unref(script);
}

// TRUE tells WebKit that the reply is taken care of, which may happen after this handler has
// returned.
gboolean script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<GtkWebWindow*>(self)->on_script_message(value, reply);
    return TRUE;
}
// The result decides the window's fate: TRUE stops GTK's default handling, which would destroy the
// window.
gboolean delete_event(GtkWidget*, GdkEvent*, gpointer self) { return static_cast<GtkWebWindow*>(self)->on_delete(); }
void destroyed(GtkWidget*, gpointer self) { static_cast<GtkWebWindow*>(self)->on_destroyed(); }
gboolean state_event(GtkWidget*, GdkEventWindowState* e, gpointer self) {
    static_cast<GtkWebWindow*>(self)->on_state(e);
    return FALSE;
}
gboolean configure_event(GtkWidget*, GdkEventConfigure* e, gpointer self) {
    static_cast<GtkWebWindow*>(self)->on_configure(e);
    return FALSE;
}
gboolean focus_in(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkWebWindow*>(self)->on_focus(true);
    return FALSE;
}
gboolean focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkWebWindow*>(self)->on_focus(false);
    return FALSE;
}
// FALSE lets the press go on to the web view; the window just notes it for a later start_dragging.
gboolean button_press(GtkWidget*, GdkEventButton* e, gpointer self) {
    static_cast<GtkWebWindow*>(self)->on_press(e);
    return FALSE;
}
gboolean drag_motion(GtkWidget*, GdkDragContext* c, gint x, gint y, guint t, gpointer self) {
    return static_cast<GtkWebWindow*>(self)->on_drag_motion(c, x, y, t);
}
// This signal has no return value with which to claim the event, so the emission is stopped by
// name to keep the web view's own drag handler from running. drag_data does the same.
void drag_leave(GtkWidget* w, GdkDragContext* c, guint, gpointer self) {
    if (static_cast<GtkWebWindow*>(self)->on_drag_leave(c)) g_signal_stop_emission_by_name(w, "drag-leave");
}
gboolean drag_drop(GtkWidget*, GdkDragContext* c, gint x, gint y, guint t, gpointer self) {
    return static_cast<GtkWebWindow*>(self)->on_drag_drop(c, x, y, t);
}
void drag_data(GtkWidget* w, GdkDragContext* c, gint x, gint y, GtkSelectionData* d, guint, guint t, gpointer self) {
    if (static_cast<GtkWebWindow*>(self)->on_drag_data(c, x, y, d, t))
        g_signal_stop_emission_by_name(w, "drag-data-received");
}

// A WebDriver session ending closes its browsing context: the program ends with it.
void automation_close(WebKitWebView*, gpointer app) { static_cast<App*>(app)->exit(0); }

// Start-up measurement: one line per milestone, in monotonic nanoseconds.
void report_milestone(const char* name) {
    // The GLib clock counts microseconds, so the value is multiplied by 1000: a reading of 25 is
    // printed as 25000.
    std::fprintf(stderr, "startup: %s %lld\n", name, static_cast<long long>(g_get_monotonic_time()) * 1000);
    std::fflush(stderr);
}
// The page can post any text to this handler, so just the three names that kProbeScript sends are
// reported and the rest is dropped.
void probe_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    // WebKitJavascriptResult is deprecated in WebKitGTK; the pair of macros silences the warning
    // for this one access.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (text && (std::strcmp(text, "first-script") == 0 || std::strcmp(text, "first-screen") == 0 ||
                 std::strcmp(text, "first-paint") == 0))
        report_milestone(text);
    g_free(text);
}
void probe_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) report_milestone("load-finished");
}
// Posts "first-script" at once, "first-screen" when the front end has rendered its root component (its
// router outlet is in the document; what the entry page itself carries in the root element does not
// count) or, on the blank page, the load is complete, and "first-paint" two animation frames after the
// first routed screen is in the document (the frame that shows it has been painted).
constexpr const char* kProbeScript = R"js((function () {
  const post = (m) => window.webkit.messageHandlers.startup.postMessage(m);
  post('first-script');
  let screen = false;
  let fixed; // what follows the router outlet before any route is shown
  const routed = (root) => {
    const outlet = root.querySelector('router-outlet');
    if (!outlet) return false;
    if (fixed === undefined) fixed = outlet.nextElementSibling;
    return outlet.nextElementSibling !== fixed;
  };
  const check = () => {
    const root = document.querySelector('app-root');
    if (!screen && (root ? root.querySelector('router-outlet') !== null : document.readyState === 'complete')) {
      screen = true;
      post('first-screen');
    }
    if (!(root ? routed(root) : document.readyState === 'complete')) return false;
    requestAnimationFrame(() => requestAnimationFrame(() => post('first-paint')));
    return true;
  };
  if (check()) return;
  const observer = new MutationObserver(() => { if (check()) observer.disconnect(); });
  observer.observe(document, { childList: true, subtree: true });
  window.addEventListener('load', () => { if (check()) observer.disconnect(); });
})();)js";

// WebKit reads these as on when set to anything but "0".
bool env_on(const char* name) {
    // Unset, empty and "0" count as off, so "1" and even "false" count as on.
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

// Without DMA-BUF buffers or without compositing, WebKit has no accelerated surface in this process,
// and a page's view transition (which forces a compositing layer) makes it dereference the missing
// surface and crash. The page falls back to plain route changes when the feature is off.
void fit_features_to_renderer(WebKitSettings* settings) {
    // Either variable is enough to switch the feature off; with neither set the settings stay
    // untouched.
    if (!env_on("WEBKIT_DISABLE_DMABUF_RENDERER") && !env_on("WEBKIT_DISABLE_COMPOSITING_MODE")) return;
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        // The match is on a part of the identifier, so each feature whose identifier contains this
        // text is disabled, not one exact name.
        if (std::strstr(webkit_feature_get_identifier(feature), "ViewTransition"))
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    // The features belong to the list, so the list is released after the last of them has been
    // used.
    webkit_feature_list_unref(features);
}

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

// Returns the local paths in a drag selection, in their order there. The result is empty when the
// selection holds no URIs, and an entry that file_url_to_path can't turn into a path is left out.
std::vector<std::filesystem::path> selection_paths(GtkSelectionData* data) {
    std::vector<std::filesystem::path> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return paths;
    for (gchar** u = uris; *u; ++u)
        if (auto path = file_url_to_path(*u)) paths.push_back(std::move(*path));
    g_strfreev(uris);
    return paths;
}

}  // namespace

// The order matters here: scripts and message handlers go on the content manager first, then the
// web view is built around it, then the signals are connected, and the page is loaded after that.
// A load started earlier could run the page without its bridge or miss its events.
GtkWebWindow::GtkWebWindow(App& app, GtkBackend& backend, const WindowConfig& config)
    : app_(app), backend_(backend), label_(config.label), key_(random_key()) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // A window of this kind is also held by GTK until it is destroyed. This extra reference keeps
    // the pointer valid after a user closes the window, until the destructor drops it.
    g_object_ref_sink(window_);
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, static_cast<int>(config.width), static_cast<int>(config.height));
    // One bound is enough to set the hint, and the missing one becomes 0: a minimum width of 400
    // alone gives 400 by 0, which leaves the height free.
    if (config.min_width || config.min_height) {
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(config.min_width.value_or(0));
        hints.min_height = static_cast<int>(config.min_height.value_or(0));
        gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window_, config.resizable);
    gtk_window_set_decorated(window_, config.decorations);
    gtk_window_set_deletable(window_, config.closable);
    gtk_window_set_focus_on_map(window_, config.focus);
    gtk_window_set_keep_above(window_, config.always_on_top);
    gtk_window_set_keep_below(window_, config.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar);
    if (config.visible_on_all_workspaces) gtk_window_stick(window_);
    // The configured size is remembered as the last known one, so a first configure event with the
    // same size doesn't deliver a Resized event.
    width_ = static_cast<int>(config.width);
    height_ = static_cast<int>(config.height);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Each script source is a function expression that is called with its argument here. dump
    // writes the argument as a JSON literal, so quotes or backslashes in it can't break the
    // script. The key goes to the relay's world alone; the page's world gets the label.
    add_script(content, std::string(page_scripts::relay) + "(" + dump(key_) + ");", kBridgeWorld);
    add_script(content, std::string(page_scripts::bridge) + "(" + dump(label_) + ");");
    add_script(content, page_scripts::drag_region);
    if (backend.options().devtools) add_script(content, page_scripts::devtools);
    add_script(content, std::string(page_scripts::open_links) + "(" + dump(openable_url_schemes()) + ");");
    add_script(content, page_scripts::dialogs);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "desktop", kBridgeWorld);
    // The probe runs in the page's own world and has a handler of its own, named "startup", so its
    // messages don't pass through the bridge. With the option empty, none of this is installed.
    if (!backend.options().startup_probe.empty()) {
        report_milestone("window");
        add_script(content, kProbeScript);
        webkit_user_content_manager_register_script_message_handler(content, "startup");
        g_signal_connect(content, "script-message-received::startup", G_CALLBACK(probe_message), nullptr);
    }
    g_signal_connect(content, "script-message-with-reply-received::desktop", G_CALLBACK(script_message), this);

    // These three properties can be set only while the web view is being constructed, which is why
    // the content manager had to be ready by now.
    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.context(),
                                             "user-content-manager", content, "is-controlled-by-automation",
                                             backend.options().automation ? TRUE : FALSE, nullptr));
    // The web view keeps its own reference to the manager.
    g_object_unref(content);
    // Lets code that has just the web view find this object. The pointer carries no ownership, so
    // the destructor clears it.
    g_object_set_data(G_OBJECT(web_view_), kWindowDataKey, this);
    listen_for_binary_calls(backend, web_view_);
    WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
    webkit_settings_set_enable_developer_extras(settings, backend.options().devtools);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, backend.options().devtools);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    fit_features_to_renderer(settings);
    allow_app_media_capture(web_view_, backend.options().automation);
    // The web view sits in a box from the start, so a menu bar can go above it later without moving
    // a realized web view to another parent.
    GtkWidget* content_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(content_box), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), content_box);
    gtk_widget_show(GTK_WIDGET(web_view_));
    gtk_widget_show(content_box);

    g_signal_connect(window_, "delete-event", G_CALLBACK(delete_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(destroyed), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(state_event), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(configure_event), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(focus_in), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(focus_out), this);
    g_signal_connect(web_view_, "button-press-event", G_CALLBACK(button_press), this);
    if (backend.options().automation) g_signal_connect(web_view_, "close", G_CALLBACK(automation_close), &app_);
    if (config.drag_drop_enabled) {
        // Files dropped on the window go to the shell, not the page.
        g_signal_connect(web_view_, "drag-motion", G_CALLBACK(drag_motion), this);
        g_signal_connect(web_view_, "drag-leave", G_CALLBACK(drag_leave), this);
        g_signal_connect(web_view_, "drag-drop", G_CALLBACK(drag_drop), this);
        g_signal_connect(web_view_, "drag-data-received", G_CALLBACK(drag_data), this);
    }
    // on_destroyed counts the registered windows to decide whether the application ends, so the
    // window has to be registered before it can be closed.
    backend.add_toplevel(window_);

    if (!backend.options().startup_probe.empty()) g_signal_connect(web_view_, "load-changed", G_CALLBACK(probe_load), nullptr);
    std::string url = config.url.empty() ? "/" : config.url;
    if (backend.options().startup_probe == "blank") url = kBlankProbePath;
    if (url.front() != '/') url = "/" + url;
    webkit_web_view_load_uri(web_view_, ("desktop://localhost" + url).c_str());
    // Both states are requested before the window is shown, so it can appear in them at once
    // instead of changing after it is on screen.
    if (config.maximized) gtk_window_maximize(window_);
    if (config.fullscreen) gtk_window_fullscreen(window_);
    if (config.visible) show();
}

// Handles two cases: the window still exists and is destroyed here, or GTK has destroyed it
// already and just the bookkeeping and the reference are left.
GtkWebWindow::~GtkWebWindow() {
    if (!destroyed_ && web_view_) g_object_set_data(G_OBJECT(web_view_), kWindowDataKey, nullptr);
    if (!destroyed_ && window_) {
        // The flag is set and the handlers are disconnected before the destroy call. Otherwise
        // on_destroyed would run on an object that is going away, and with no other window left it
        // would also end the application.
        destroyed_ = true;
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
    // After a close by the user on_destroyed has already removed this window, so this can be the
    // second removal of the same pointer. The pointer is still valid because the reference is
    // dropped afterwards.
    backend_.remove_toplevel(window_);
    if (window_) g_object_unref(window_);
}

// The window operations ask this first, because once destroyed_ is set the widgets must no longer
// be used.
Status GtkWebWindow::alive() const {
    return destroyed_ ? Status::failure("the window is closed") : Status::success();
}

void GtkWebWindow::deliver(const WindowEvent& event) {
    // The window's own listeners hear of the event before the page does. If the label is no longer
    // registered they are skipped, but the page events below are still emitted.
    if (auto w = app_.get_window(label_)) w->deliver_event(event);
    // The page follows its window through these events.
    switch (event.kind) {
        case WindowEventKind::Resized:
            (void)app_.emit("window://resized", {{"label", label_}, {"width", event.width}, {"height", event.height}});
            break;
        case WindowEventKind::Moved:
            (void)app_.emit("window://moved", {{"label", label_}, {"x", event.x}, {"y", event.y}});
            break;
        case WindowEventKind::Focused:
            (void)app_.emit("window://focus-changed", {{"label", label_}, {"focused", event.focused}});
            break;
        default:
            break;
    }
}

// Bridge: one JSON text per call; the answer is a JSON text {ok, value | error}.
void GtkWebWindow::on_script_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    // Failures are returned as ordinary text with ok set to false, so the promise in the relay
    // resolves in both cases and the outcome is read from the text.
    auto answer_now = [reply](JSCContext* context, const Result& r) {
        json answer = r.is_ok() ? json{{"ok", true}, {"value", r.value()}} : json{{"ok", false}, {"error", r.error()}};
        JSCValue* text = jsc_value_new_string(context, dump(answer).c_str());
        webkit_script_message_reply_return_value(reply, text);
        g_object_unref(text);
    };
    JSCContext* context = jsc_value_get_context(value);
    // A message that isn't a string, or that doesn't parse, is answered on the spot and doesn't
    // reach the application.
    if (!jsc_value_is_string(value)) {
        answer_now(context, Result::err("invalid message: expected a JSON text"));
        return;
    }
    gchar* raw = jsc_value_to_string(value);
    auto envelope = parse_page_message(raw ? std::string_view(raw) : std::string_view());
    g_free(raw);
    if (!envelope) {
        answer_now(context, Result::err(envelope.error()));
        return;
    }
    // Only this window's relay knows the key, and it runs in the top frame of the application's
    // pages only; it also names the address of the frame that sent the call.
    std::string page_uri;
    json message;
    // The object check comes first because value() throws on other JSON types. A missing key reads
    // as null and so doesn't match. Without a match, message stays null and page_uri stays empty,
    // and the call goes on to the application in that form.
    if (envelope->is_object() && envelope->value("key", json()) == json(key_)) {
        const gchar* uri = webkit_web_view_get_uri(web_view_);
        const json& origin = (*envelope)["origin"];
        // The origin decides whether an address is passed on, but the address itself is taken from
        // the web view. A matching key with an origin of another scheme therefore leaves page_uri
        // empty while the call is still passed along.
        if (uri && origin.is_string() && origin.get_ref<const std::string&>().rfind("desktop://", 0) == 0) page_uri = uri;
        message = std::move((*envelope)["call"]);
    }
    // The answer may come long after this handler returns, so the context and the reply are kept
    // alive until then. finish drops both references, so respond must be called no more than once.
    g_object_ref(context);
    webkit_script_message_reply_ref(reply);
    // The closure holds the application and not this window, so a late answer doesn't need the
    // window object to exist still. on_main brings it to the main thread, where the WebKit objects
    // have to be used.
    App* app = &app_;
    auto respond = [app, context, reply, answer_now](Result r) {
        auto finish = [context, reply, answer_now, r = std::move(r)] {
            answer_now(context, r);
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        };
        // When the loop is gone, the page is going away with it.
        (void)app->on_main(finish);
    };
    app_.handle_page_message(label_, page_uri, message, respond);
}

void GtkWebWindow::send_to_page(const json& message) { run_page_script(page_delivery_script(dump(message))); }

// Sends a long list as one script per item plus a closing script with the event name and the
// list's key. A list of three items takes four scripts. They share a delivery number, so that
// parts of different lists can be told apart.
void GtkWebWindow::send_event_list_to_page(const std::string& event, JsonList list) {
    const std::uint64_t delivery = ++deliveries_;
    for (auto& item : list.items) {
        run_page_script(page_list_item_script(delivery, std::move(item)));
        // Swapping with an empty string frees the item's buffer now, so memory shrinks as the list
        // is sent instead of being held to the end.
        std::string().swap(item);
    }
    run_page_script(page_list_end_script(delivery, event, list.key));
}

// Only the application's pages get the shell's messages.
void GtkWebWindow::run_page_script(const std::string& script) {
    // Messages are dropped without an error when the window is closed, no page is loaded yet, or
    // the view shows another scheme. Callers get no sign of it.
    if (destroyed_) return;
    const gchar* uri = webkit_web_view_get_uri(web_view_);
    if (!uri || g_str_has_prefix(uri, "desktop://") == FALSE) return;
    webkit_web_view_evaluate_javascript(web_view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void GtkWebWindow::toggle_devtools() {
    if (destroyed_ || !backend_.options().devtools) return;
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(web_view_);
    // The inspector has a web view just while it is open, so this tells which way to toggle.
    if (webkit_web_inspector_get_web_view(inspector)) webkit_web_inspector_close(inspector);
    else webkit_web_inspector_show(inspector);
}

// Showing makes the widget visible; presenting also raises the window and asks for the focus.
Status GtkWebWindow::show() {
    if (auto st = alive(); !st.ok()) return st;
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    return {};
}
Status GtkWebWindow::hide() {
    if (auto st = alive(); !st.ok()) return st;
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
}
Status GtkWebWindow::unminimize() {
    if (auto st = alive(); !st.ok()) return st;
    gtk_window_deiconify(window_);
    return {};
}
// This is a request to the window manager. is_minimized follows when the window-state event
// arrives, so it may still give the old answer right after this call.
Status GtkWebWindow::minimize() {
    if (auto st = alive(); !st.ok()) return st;
    gtk_window_iconify(window_);
    return {};
}
// gtk_window_present also shows a hidden window, so focusing one makes it visible.
Status GtkWebWindow::set_focus() {
    if (auto st = alive(); !st.ok()) return st;
    gtk_window_present(window_);
    return {};
}
Status GtkWebWindow::set_title(const std::string& title) {
    if (auto st = alive(); !st.ok()) return st;
    gtk_window_set_title(window_, title.c_str());
    return {};
}
Status GtkWebWindow::maximize() {
    if (auto st = alive(); !st.ok()) return st;
    gtk_window_maximize(window_);
    return {};
}
Status GtkWebWindow::unmaximize() {
    if (auto st = alive(); !st.ok()) return st;
    gtk_window_unmaximize(window_);
    return {};
}
// GTK needs the button, the screen position and the time of the press that begins the move.
// on_press records them; a button of 0 means that no press has been seen.
Status GtkWebWindow::start_dragging() {
    if (auto st = alive(); !st.ok()) return st;
    if (press_button_ == 0) return Status::failure("no pointer press to move the window from");
    gtk_window_begin_move_drag(window_, static_cast<gint>(press_button_), press_x_, press_y_, press_time_);
    return {};
}
// Takes the same way as the close button: delete-event leads to on_delete, where a listener can
// keep the window. Success means the close was requested, not that the window is gone.
Status GtkWebWindow::close() {
    if (auto st = alive(); !st.ok()) return st;
    gtk_window_close(window_);
    return {};
}

bool GtkWebWindow::is_visible() const { return !destroyed_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }
// Read from the last state event and not from GTK, so no live widget is needed.
bool GtkWebWindow::is_minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool GtkWebWindow::is_maximized() const { return !destroyed_ && gtk_window_is_maximized(window_); }
bool GtkWebWindow::is_fullscreen() const { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
bool GtkWebWindow::is_focused() const { return !destroyed_ && gtk_window_is_active(window_); }
std::string GtkWebWindow::title() const {
    const gchar* t = destroyed_ ? nullptr : gtk_window_get_title(window_);
    return t ? t : "";
}
// A closed window reports zero here and in outer_position, and a scale factor of 1, instead of an
// error.
std::pair<double, double> GtkWebWindow::inner_size() const {
    if (destroyed_) return {0, 0};
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    return {w, h};
}
std::pair<double, double> GtkWebWindow::outer_position() const {
    if (destroyed_) return {0, 0};
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    return {x, y};
}
double GtkWebWindow::scale_factor() const {
    return destroyed_ ? 1.0 : gtk_widget_get_scale_factor(GTK_WIDGET(window_));
}

// The answer is read as soon as deliver returns, so a listener has to make its decision while the
// event is being delivered.
bool GtkWebWindow::on_delete() {
    WindowEvent event{WindowEventKind::CloseRequested};
    deliver(event);
    return *event.prevent_close;  // true keeps the window
}

void GtkWebWindow::on_destroyed() {
    // The flag goes first, so that operations called from here on fail through alive() instead of
    // using dead widgets.
    destroyed_ = true;
    // The window must be removed before the count: with one window open the count then reads 0 and
    // the application exits.
    backend_.remove_toplevel(window_);
    // The last window closing ends the application.
    if (backend_.toplevel_count() == 0) app_.exit(0);
}

void GtkWebWindow::on_state(GdkEventWindowState* event) { state_ = event->new_window_state; }

void GtkWebWindow::on_configure(GdkEventConfigure* event) {
    // GTK sends configure events for moves and resizes alike, so both are compared with the last
    // known values. One event can deliver Resized and then Moved, or nothing if it repeats the old
    // geometry. The new values are stored before delivery, so a listener already finds them in
    // place.
    if (event->width != width_ || event->height != height_) {
        width_ = event->width;
        height_ = event->height;
        WindowEvent e{WindowEventKind::Resized};
        e.width = width_;
        e.height = height_;
        deliver(e);
    }
    if (event->x != x_ || event->y != y_) {
        x_ = event->x;
        y_ = event->y;
        WindowEvent e{WindowEventKind::Moved};
        e.x = x_;
        e.y = y_;
        deliver(e);
    }
}

void GtkWebWindow::on_focus(bool focused) {
    WindowEvent e{WindowEventKind::Focused};
    e.focused = focused;
    deliver(e);
}

void GtkWebWindow::on_press(GdkEventButton* event) {
    // GTK follows the second press of a double click with an extra event of its own type, which is
    // recorded too; releases don't come here and triple clicks are ignored.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_2BUTTON_PRESS) return;
    press_button_ = event->button;
    // Positions relative to the screen are stored, since that is what the move in start_dragging
    // expects.
    press_x_ = static_cast<int>(event->x_root);
    press_y_ = static_cast<int>(event->y_root);
    press_time_ = event->time;
}

// A drag counts as a file drag when its source offers a URI list among its formats. The list of
// formats belongs to the context and isn't freed here.
bool GtkWebWindow::is_file_drag(GdkDragContext* context) const {
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
    return false;
}

bool GtkWebWindow::on_drag_motion(GdkDragContext* context, int x, int y, guint time) {
    // Other drags, such as text within the page, are left to the web view.
    if (!is_file_drag(context)) return false;
    ++leave_generation_;  // a motion after a leave means the drag came back
    // The first motion asks for the file list, and on_drag_data reports DragEnter when it arrives.
    // Later motions report DragOver with the position. Asking once per drag avoids a data transfer
    // for each pointer move.
    if (!drag_active_) {
        drag_active_ = true;
        drop_pending_ = false;
        gtk_drag_get_data(GTK_WIDGET(web_view_), context, uri_list_atom(), time);
    } else {
        WindowEvent e{WindowEventKind::DragOver};
        e.x = x;
        e.y = y;
        deliver(e);
    }
    // Each motion has to be answered with an accepted action, or the source would show that a drop
    // isn't possible here.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return true;
}

bool GtkWebWindow::on_drag_leave(GdkDragContext* context) {
    if (!drag_active_ || !is_file_drag(context)) return false;
    // GTK sends a leave just before a drop too: report it only if no drop follows.
    int generation = ++leave_generation_;
    auto* self = this;
    App* app = &app_;
    std::string label = label_;
    (void)app->run_on_main([self, generation, app, label] {
        // The task runs later, when the window may have been closed, so the label is looked up
        // before self is touched.
        if (!app->get_window(label)) return;
        // If the leave made the generation 6 and a new motion made it 7, the drag came back and
        // nothing is reported. A drop is recognised by drop_pending_ while its data is awaited,
        // and by a cleared drag_active_ once the data has come.
        if (self->leave_generation_ != generation || self->drop_pending_ || !self->drag_active_) return;
        self->drag_active_ = false;
        self->deliver(WindowEvent{WindowEventKind::DragLeave});
    });
    return true;
}

bool GtkWebWindow::on_drag_drop(GdkDragContext* context, int x, int y, guint time) {
    if (!is_file_drag(context)) return false;
    // on_drag_data ignores data unless a drag is active, so this is set even if no motion came
    // before the drop.
    drag_active_ = true;
    drop_pending_ = true;
    // The position is kept because the file list arrives in a later signal, and DragDrop reports
    // the place of the drop.
    drop_x_ = x;
    drop_y_ = y;
    gtk_drag_get_data(GTK_WIDGET(web_view_), context, uri_list_atom(), time);
    return true;
}

bool GtkWebWindow::on_drag_data(GdkDragContext* context, int, int, GtkSelectionData* data, guint time) {
    // Data that the web view asked for itself is passed on to it.
    if (!drag_active_ || gtk_selection_data_get_target(data) != uri_list_atom()) return false;
    auto paths = selection_paths(data);
    // The same signal answers both requests, the one from the first motion and the one from the
    // drop; drop_pending_ tells them apart. It is cleared with drag_active_ before delivery, so
    // the next drag starts afresh.
    if (drop_pending_) {
        drop_pending_ = false;
        drag_active_ = false;
        // The first flag reports success, the second tells the source not to delete its files, as
        // this is a copy.
        gtk_drag_finish(context, TRUE, FALSE, time);
        WindowEvent e{WindowEventKind::DragDrop};
        e.paths = std::move(paths);
        e.x = drop_x_;
        e.y = drop_y_;
        deliver(e);
    } else {
        WindowEvent e{WindowEventKind::DragEnter};
        e.paths = std::move(paths);
        deliver(e);
    }
    return true;
}

}  // namespace framework::gtk
