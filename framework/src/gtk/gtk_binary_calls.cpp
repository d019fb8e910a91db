// Binary page calls (see framework/binary_calls.hpp), on two roads with the same checks: a user
// message from the web process extension beside the program (the body and the answer in memory
// files), or, without the extension, a POST to the call path on the `desktop` scheme. Both come from
// the window's relay with its page key. The body is read and the call run on the task pool; the
// answer goes back on the main thread.

#include "gtk_internal.hpp"

#include "framework/binary_calls.hpp"
#include "framework/process.hpp"
#include "web_extension/page_calls.hpp"

#include <gio/gunixfdlist.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

namespace framework::gtk {

namespace {

// First byte 0 and the value's bytes, or 1 and the error text.
std::string answer_bytes(const BinaryAnswer& answer) {
    std::string body;
    body.reserve(1 + (answer.ok() ? answer->size() : answer.error().size()));
    body.push_back(answer.ok() ? '\0' : '\1');
    body.append(answer.ok() ? *answer : answer.error());
    return body;
}

void finish(WebKitURISchemeRequest* request, const BinaryAnswer& answer) {
    auto* body = new std::string(answer_bytes(answer));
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

// The whole of a memory file from its start; false when it cannot be read.
bool read_file(int fd, std::string& body) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0) return false;
    body.resize(static_cast<std::size_t>(st.st_size));
    return page_calls::read_memory_file(fd, body.data(), body.size());
}

// The answer in a memory file, as answer_bytes has it but without a copy of the value (a select's
// rows are megabytes), or -1.
int answer_file(const BinaryAnswer& answer) {
    const std::string& rest = answer.ok() ? *answer : answer.error();
    int fd = page_calls::new_memory_file();
    if (fd >= 0 && !(page_calls::append_to_file(fd, answer.ok() ? "\0" : "\1", 1) &&
                     page_calls::append_to_file(fd, rest.data(), rest.size()))) {
        close(fd);
        return -1;
    }
    return fd;
}

// Who makes a call: the window's label, its page's address and whether the call carried its key.
struct Caller {
    std::string label;
    std::string page_uri;
    bool key_ok = false;
};

// Caller of a call from `view` with `key`; false when the view is none of the application's windows.
bool caller_of(WebKitWebView* view, const char* key, Caller& caller) {
    auto* window = view ? static_cast<GtkWebWindow*>(g_object_get_data(G_OBJECT(view), kWindowDataKey)) : nullptr;
    if (!window) return false;
    const gchar* uri = webkit_web_view_get_uri(view);
    caller.key_ok = key && window->key() == key;
    caller.label = window->label();
    caller.page_uri = uri ? uri : "";
    return true;
}

// Reads the body with `read` and runs the call, both on the pool; `respond` gets the answer there.
void run_call(App* app, Caller caller, std::string command, std::function<Expected<std::string>()> read,
              std::function<void(BinaryAnswer)> respond) {
    app->spawn([app, caller = std::move(caller), command = std::move(command), read = std::move(read),
                respond = std::move(respond)] {
        Expected<std::string> body = read();
        if (!body) {
            respond(fail(body.error()));
            return;
        }
        BinaryCalls* calls = nullptr;
        try {
            calls = &app->state<BinaryCalls>();
        } catch (const std::logic_error&) {
            respond(fail("Command " + command + " not found"));
            return;
        }
        calls->handle(*app, caller.label, caller.page_uri, caller.key_ok, command, std::move(*body), respond);
    });
}

// The answer to a user message: one memory file, or none when it cannot be made (the page's call
// then fails as unanswered).
void reply(WebKitUserMessage* message, int fd) {
    GUnixFDList* list = g_unix_fd_list_new();
    if (fd >= 0) {
        (void)g_unix_fd_list_append(list, fd, nullptr);  // a copy of the descriptor
        close(fd);
    }
    webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(page_calls::kCallMessage, nullptr, list));
    g_object_unref(list);
}

gboolean user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    if (std::strcmp(webkit_user_message_get_name(message), page_calls::kCallMessage) != 0) return FALSE;
    App* app = static_cast<GtkBackend*>(data)->app();
    GVariant* params = webkit_user_message_get_parameters(message);
    GUnixFDList* list = webkit_user_message_get_fd_list(message);
    const char* key = nullptr;
    const char* command = nullptr;
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) g_variant_get(params, "(&s&s)", &key, &command);
    int fd = list && g_unix_fd_list_get_length(list) == 1 ? g_unix_fd_list_get(list, 0, nullptr) : -1;  // ours
    Caller caller;
    if (!app || !command || fd < 0 || !caller_of(view, key, caller)) {
        if (fd >= 0) close(fd);
        reply(message, answer_file(fail(fd < 0 || !command ? "invalid message: a call without its body"
                                                           : "forbidden origin")));
        return TRUE;
    }
    g_object_ref(message);
    auto read = [fd]() -> Expected<std::string> {
        std::string body;
        bool whole = read_file(fd, body);
        close(fd);
        if (!whole) return fail("invalid message: the call's body could not be read");
        return body;
    };
    auto respond = [app, message](BinaryAnswer answer) {
        int answer_fd = answer_file(answer);
        // When the loop is gone, the page is going away with it.
        (void)app->run_on_main([message, answer_fd] {
            reply(message, answer_fd);
            g_object_unref(message);
        });
    };
    run_call(app, std::move(caller), command, read, respond);
    return TRUE;
}

}  // namespace

bool serve_binary_call(GtkBackend& backend, WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!path || std::strcmp(path, kBinaryCallPath) != 0 || !method || std::strcmp(method, "POST") != 0) return false;
    App* app = backend.app();
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* key = headers ? soup_message_headers_get_one(headers, kBinaryCallKeyHeader) : nullptr;
    const char* command = headers ? soup_message_headers_get_one(headers, kBinaryCallCommandHeader) : nullptr;
    Caller caller;
    if (!app || !caller_of(webkit_uri_scheme_request_get_web_view(request), key, caller)) {
        finish(request, fail("forbidden origin"));
        return true;
    }
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);  // ours to unref
    g_object_ref(request);
    // The body is read off the main thread.
    auto read = [stream]() -> Expected<std::string> {
        std::string body = read_all(stream);
        if (stream) g_object_unref(stream);
        return body;
    };
    auto respond = [app, request](BinaryAnswer answer) {
        auto done = [request, answer = std::move(answer)] {
            finish(request, answer);
            g_object_unref(request);
        };
        // When the loop is gone, the page is going away with it.
        (void)app->run_on_main(done);
    };
    run_call(app, std::move(caller), command ? command : "", read, respond);
    return true;
}

void listen_for_binary_calls(GtkBackend& backend, WebKitWebView* view) {
    g_signal_connect(view, "user-message-received", G_CALLBACK(user_message), &backend);
}

void use_page_call_extension(WebKitWebContext* context) {
    std::filesystem::path folder = program_path().parent_path() / page_calls::kExtensionFolder;
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / page_calls::kExtensionFile, ec))
        webkit_web_context_set_web_extensions_directory(context, folder.c_str());
}

}  // namespace framework::gtk
