// The smallest WebKitGTK window: one GtkWindow with one WebKitWebView showing a page, nothing else.
// The start-up benchmark measures it beside the program. With a folder as its second argument it also
// serves that folder on the `desktop` scheme (unknown paths answer its index.html), so the same front
// end can be shown in it.
//
//   minimal_window URL [FOLDER]
// Prints "startup: window NS" when the window exists and "startup: NAME NS" when the page posts
// "first-screen" or "first-paint" to the `startup` message handler, in monotonic nanoseconds.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <string.h>

static const char* folder;

static void milestone(const char* name) {
    fprintf(stderr, "startup: %s %lld\n", name, (long long)g_get_monotonic_time() * 1000);
    fflush(stderr);
}

static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
    (void)manager;
    (void)data;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (text && (strcmp(text, "first-screen") == 0 || strcmp(text, "first-paint") == 0)) milestone(text);
    g_free(text);
}

static const char* content_type(const char* path) {
    const char* dot = strrchr(path, '.');
    if (!dot) return "application/octet-stream";
    if (!strcmp(dot, ".html")) return "text/html";
    if (!strcmp(dot, ".js") || !strcmp(dot, ".mjs")) return "text/javascript";
    if (!strcmp(dot, ".css")) return "text/css";
    if (!strcmp(dot, ".svg")) return "image/svg+xml";
    if (!strcmp(dot, ".png")) return "image/png";
    if (!strcmp(dot, ".json")) return "application/json";
    if (!strcmp(dot, ".wasm")) return "application/wasm";
    if (!strcmp(dot, ".woff2")) return "font/woff2";
    return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest* request, gpointer data) {
    (void)data;
    const char* path = webkit_uri_scheme_request_get_path(request);
    char* file = g_build_filename(folder, path && strstr(path, "..") == NULL ? path : "/", NULL);
    if (!g_file_test(file, G_FILE_TEST_IS_REGULAR)) {
        g_free(file);
        file = g_build_filename(folder, "index.html", NULL);
    }
    gchar* body = NULL;
    gsize size = 0;
    GError* error = NULL;
    if (!g_file_get_contents(file, &body, &size, &error)) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_free(file);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(body, (gssize)size, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)size, content_type(file));
    g_object_unref(stream);
    g_free(file);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s URL [FOLDER]\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    if (argc > 2) {
        folder = argv[2];
        webkit_web_context_register_uri_scheme(context, "desktop", serve, NULL, NULL);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "desktop");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "desktop");
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "startup");
    g_signal_connect(content, "script-message-received::startup", G_CALLBACK(on_message), NULL);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, NULL));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    milestone("window");
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
