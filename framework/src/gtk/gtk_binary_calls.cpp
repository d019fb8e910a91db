// Binary page calls on the `desktop` scheme: a POST to the call path from a window's page (its relay
// adds the page key). The body is read and the call run on the task pool; the answer goes back on
// the main thread.

#include "gtk_internal.hpp"

#include "framework/binary_calls.hpp"

#include <cstring>

namespace framework::gtk {

namespace {

void finish(WebKitURISchemeRequest* request, const BinaryAnswer& answer) {
    // First byte 0 and the value's bytes, or 1 and the error text.
    auto* body = new std::string();
    body->reserve(1 + (answer.ok() ? answer->size() : answer.error().size()));
    body->push_back(answer.ok() ? '\0' : '\1');
    body->append(answer.ok() ? *answer : answer.error());
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

std::string read_all(GInputStream* stream) {
    std::string body;
    if (!stream) return body;
    char chunk[64 * 1024];
    for (;;) {
        gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (n <= 0) break;
        body.append(chunk, static_cast<std::size_t>(n));
    }
    return body;
}

}  // namespace

bool serve_binary_call(GtkBackend& backend, WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!path || std::strcmp(path, kBinaryCallPath) != 0 || !method || std::strcmp(method, "POST") != 0) return false;
    App* app = backend.app();
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto* window = view ? static_cast<GtkWebWindow*>(g_object_get_data(G_OBJECT(view), kWindowDataKey)) : nullptr;
    if (!app || !window) {
        finish(request, fail("forbidden origin"));
        return true;
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* key = headers ? soup_message_headers_get_one(headers, kBinaryCallKeyHeader) : nullptr;
    const char* command = headers ? soup_message_headers_get_one(headers, kBinaryCallCommandHeader) : nullptr;
    const gchar* uri = webkit_web_view_get_uri(view);
    bool key_ok = key && window->key() == key;
    std::string label = window->label();
    std::string page_uri = uri ? uri : "";
    std::string name = command ? command : "";
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);  // ours to unref
    g_object_ref(request);
    // The body is read off the main thread.
    app->spawn([app, request, stream, key_ok, label, page_uri, name] {
        std::string body = read_all(stream);
        if (stream) g_object_unref(stream);
        auto respond = [app, request](BinaryAnswer answer) {
            auto done = [request, answer = std::move(answer)] {
                finish(request, answer);
                g_object_unref(request);
            };
            if (!app->run_on_main(done).ok()) {
                // The loop is gone, and the page with it.
            }
        };
        BinaryCalls* calls = nullptr;
        try {
            calls = &app->state<BinaryCalls>();
        } catch (const std::logic_error&) {
            respond(fail("Command " + name + " not found"));
            return;
        }
        calls->handle(*app, label, page_uri, key_ok, name, std::move(body), respond);
    });
    return true;
}

}  // namespace framework::gtk
