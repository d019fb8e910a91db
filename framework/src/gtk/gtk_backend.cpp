// The GTK backend: the GTK main loop on the main thread, one WebKit context for the application
// (its own website-data folders, the `desktop` scheme served from the embedded files) and the
// windows of gtk_window.cpp.

#include "gtk_internal.hpp"
#include "gtk_menus.hpp"

#include "framework/assets.hpp"
#include "framework/process.hpp"
#include "framework/headless.hpp"

#include <unistd.h>

#include <cstdio>

namespace framework::gtk {

namespace {

// Runs a posted function once: G_SOURCE_REMOVE takes the source off the loop, and GLib then calls
// free_posted to delete the function.
gboolean run_posted(gpointer data) {
    auto* fn = static_cast<std::function<void()>*>(data);
    (*fn)();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// Answers a request on the `desktop` scheme. Binary calls are tried first, and a true result means
// the request has been taken over there and must not be answered again. Otherwise the path is
// looked up among the assets, with "/" for a missing path and a null table while no App is set.
void serve_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* backend = static_cast<GtkBackend*>(data);
    if (serve_binary_call(*backend, request)) return;
    const char* path = webkit_uri_scheme_request_get_path(request);
    const AssetTable* table = backend->app() ? backend->app()->config().assets : nullptr;
    AssetResponse answer = serve_asset(table, path ? path : "/");
    // Only when the startup probe is "blank" does this one path get an empty page in place of the
    // asset answer; the fresh AssetResponse also drops the status and headers of the lookup.
    if (backend->options().startup_probe == "blank" && path && std::string_view(path) == kBlankProbePath) {
        answer = AssetResponse{};
        answer.content_type = "text/html; charset=utf-8";
        answer.headers["Content-Type"] = answer.content_type;
        answer.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Wexly</title></head><body></body></html>";
    }

    // The whole decoded file as one memory stream of known length. WebKit reads a scheme answer 8 KB per
    // main-loop turn, whatever the stream offers, and hands the page a "Content-Encoding" answer's bytes
    // as they are, so the stored brotli stream cannot go through undecoded.
    auto* body = new std::string(std::move(answer.body));
    // WebKit goes on reading after this function returns, so the string lives on the heap and is
    // deleted by the free function when the last reference to the bytes goes. The unrefs at the
    // end give up only the local references.
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), answer.reason.c_str());
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Automation gets an existing view, the one create_window recorded, instead of a newly made one.
WebKitWebView* automation_web_view(WebKitAutomationSession*, gpointer data) {
    auto* backend = static_cast<GtkBackend*>(data);
    return backend->automation_view();
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* backend = static_cast<GtkBackend*>(data);
    if (backend->app()) {
        const auto& pkg = backend->app()->config().package;
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, pkg.name.c_str());
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
    }
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_web_view), backend);
}

// The application's icon files (PNG sizes) are the default icon of every window; their folder,
// "icons" beside the program, is an icon-theme folder, so the icon is found by name as well.
void use_app_icons(const std::vector<std::string>& icons) {
    const auto dir = program_path().parent_path();
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), (dir / "icons").c_str());
    GList* list = nullptr;
    for (const auto& file : icons) {
        if (!g_str_has_suffix(file.c_str(), ".png")) continue;
        // A file that cannot be loaded is skipped, and with no usable icon the default list stays
        // untouched. GTK keeps its own references to the pixbufs, so the list and the references
        // made here are released afterwards.
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file((dir / file).c_str(), nullptr))
            list = g_list_append(list, pixbuf);
    }
    if (list) gtk_window_set_default_icon_list(list);
    g_list_free_full(list, g_object_unref);
}

}  // namespace

GtkBackend::GtkBackend(GtkOptions options) : options_(std::move(options)) {}

// Blocks in the GTK loop until quit and returns the code given there. The calling thread becomes
// the main thread, which is_main_thread compares against, so both fields are set before any
// callback can run.
int GtkBackend::run(App& app, std::function<void()> on_ready) {
    app_ = &app;
    main_thread_ = std::this_thread::get_id();
    // Comes before gtk_init, so the choice is made before GTK opens the display.
    choose_renderer();
    gtk_init(nullptr, nullptr);
    use_app_icons(app.config().bundle.icons);
    auto* ready = new std::function<void()>(std::move(on_ready));
    // on_ready is queued, not called, so it first runs inside gtk_main, when running_ is already
    // true and a quit from it ends the loop.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, ready, free_posted);
    running_ = true;
    gtk_main();
    running_ = false;
    return code_;
}

// May be called from any thread, as GLib locks the context while adding a source.
// G_PRIORITY_DEFAULT ranks above GTK's redraw and the usual idle priority, so posted work does not
// wait behind painting; functions of equal priority run in the order posted.
void GtkBackend::post(std::function<void()> fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)), free_posted);
}

bool GtkBackend::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void GtkBackend::quit(int code) {
    code_ = code;
    // gtk_main_quit is valid only inside a running loop; outside it just the code is stored.
    if (running_) gtk_main_quit();
}

// Replaces the process image while keeping the process id. It returns only when there is no argv
// to pass on or when execv fails, and the program then carries on.
void GtkBackend::restart() {
    if (options_.argv.empty()) return;
    std::vector<char*> args;
    for (auto& a : options_.argv) args.push_back(a.data());
    // execv needs a null-terminated array: two arguments become three pointers. They point into
    // options_.argv, which stays in place until the call.
    args.push_back(nullptr);
    // execv discards unwritten stdio buffers, so all output streams are flushed first.
    std::fflush(nullptr);
    // The path the program was started from: after an update it holds the new version.
    execv(program_path().c_str(), args.data());
    std::perror("restart");
}

// Creates the shared WebKit context on first use and returns the same one afterwards. app_ must be
// set by then, through run or create_window, because the data and cache folders come from it.
WebKitWebContext* GtkBackend::context() {
    if (context_) return context_;
    const AppDirs& dirs = app_->dirs();
    std::string data_dir = (dirs.data / "webview").string();
    std::string cache_dir = (dirs.cache / "webview").string();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(context_, "desktop", serve_request, this, nullptr);
    // The extension folder has to be set before WebKit starts a web process, so it is done here,
    // before any view has the context.
    use_page_call_extension(context_);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    // Marking the scheme secure lets its pages use web features limited to secure contexts; the
    // CORS mark lets cross-origin requests to it follow the CORS rules.
    webkit_security_manager_register_uri_scheme_as_secure(security, "desktop");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "desktop");
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(automation_started), this);
    }
    return context_;
}

std::shared_ptr<DialogPresenter> GtkBackend::dialogs() {
    if (!dialogs_) dialogs_ = std::make_shared<GtkDialogs>(*this);
    return dialogs_;
}

std::unique_ptr<FileDialogPlatform> GtkBackend::create_file_dialog_platform(App&) {
    return std::make_unique<GtkFileDialogs>(*this);
}

std::unique_ptr<MenuPlatform> GtkBackend::create_menu_platform(App&) { return std::make_unique<GtkMenus>(); }

std::unique_ptr<GlobalShortcutPlatform> GtkBackend::create_global_shortcut_platform(App&) {
    return make_x11_shortcuts();
}

// Picks the first visible window in toplevels_ order, or null when all are hidden or there are
// none.
GtkWindow* GtkBackend::dialog_parent() const {
    for (GtkWindow* w : toplevels_)
        if (gtk_widget_get_visible(GTK_WIDGET(w))) return w;
    return nullptr;
}

void GtkBackend::remove_toplevel(GtkWindow* window) {
    // dialog_parent uses these raw pointers, so a window must be taken out before it is destroyed.
    // Removing one that is not listed changes nothing.
    std::erase(toplevels_, window);
}

std::unique_ptr<WindowBackend> GtkBackend::create_window(App& app, const WindowConfig& config) {
    // Set before the window is built, since the window receives this backend and context() relies
    // on app_.
    app_ = &app;
    auto window = std::make_unique<GtkWebWindow>(app, *this, config);
    // The first window with a view supplies the one automation drives; later windows leave it
    // unchanged.
    if (!automation_view_) automation_view_ = window->web_view();
    return window;
}

}  // namespace framework::gtk

namespace framework {

std::shared_ptr<Backend> make_gtk_backend(GtkOptions options) {
    return std::make_shared<gtk::GtkBackend>(std::move(options));
}

}  // namespace framework
