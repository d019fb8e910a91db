// The web process's end of binary page calls (a WebKit web extension, loaded from the folder beside
// the program). The relay, in its own script world, hands over its page key; the page's bridge takes
// the call function from the page's global object before any page script runs and calls it directly,
// so a call's bytes never cross between script worlds (where they would be copied). The function
// hands the body to the window as a memory file with the relay's key and the command, and gives the
// answer's bytes to the bridge; the window checks and runs the call as it does a call posted to the
// app's scheme. Script messages carry no bytes and a scheme answer is streamed in small pieces; a
// memory file crosses the processes in one copy each way.

#include "page_calls.hpp"

#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace framework::page_calls;

WebKitWebExtension* g_extension = nullptr;
// The page key of each page, as its relay gave it (the relay runs before any page script of each of
// the application's documents).
std::map<guint64, std::string> g_keys;

// The answer's file read into a new Uint8Array of `world`, or null.
JSCValue* read_answer(JSCContext* world, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > UINT32_MAX) return nullptr;
    auto size = static_cast<std::size_t>(st.st_size);
    JSCValue* buffer = jsc_value_new_typed_array(world, JSC_TYPED_ARRAY_UINT8, size);
    gsize length = 0;
    auto* data = static_cast<char*>(buffer ? jsc_value_typed_array_get_data(buffer, &length) : nullptr);
    if (data && length == size && read_memory_file(fd, data, size)) return buffer;
    if (buffer) g_object_unref(buffer);
    return nullptr;
}

// A call on its way: the top frame that made it, its main world then (the answer goes nowhere once the
// page has moved on to another document) and the bridge's number for it.
struct Pending {
    GWeakRef frame;
    JSCContext* main_world = nullptr;
    double id = 0;
    Pending(WebKitFrame* top, double number) : main_world(webkit_frame_get_js_context(top)), id(number) {
        g_weak_ref_init(&frame, top);
    }
    ~Pending() {
        g_weak_ref_clear(&frame);
        g_object_unref(main_world);
    }
};

// Where the call function was placed: the page and its top frame.
struct Place {
    guint64 page_id = 0;
    GWeakRef frame;
};

// Hands the answer (a Uint8Array, or an error text) to the page's bridge, if the page still shows
// the document that made the call. The array is made here in the page's world, so no copy of it is
// made between worlds.
void deliver(Pending& call, int fd, const char* error) {
    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&call.frame));
    JSCContext* world = frame ? webkit_frame_get_js_context(frame) : nullptr;
    if (frame) g_object_unref(frame);
    if (!world) return;
    if (world == call.main_world) {
        JSCValue* internals = jsc_context_get_value(world, "__DESKTOP_INTERNALS__");
        JSCValue* function = jsc_value_is_object(internals) ? jsc_value_object_get_property(internals, "__deliverBytes") : nullptr;
        JSCValue* bytes = fd >= 0 ? read_answer(world, fd) : nullptr;
        if (!bytes && !error) error = "invalid answer from the shell";
        if (function && jsc_value_is_function(function)) {
            JSCValue* none = jsc_value_new_undefined(world);
            JSCValue* result =
                error ? jsc_value_function_call(function, G_TYPE_DOUBLE, call.id, JSC_TYPE_VALUE, none, G_TYPE_STRING,
                                                error, G_TYPE_NONE)
                      : jsc_value_function_call(function, G_TYPE_DOUBLE, call.id, JSC_TYPE_VALUE, bytes, G_TYPE_NONE);
            if (result) g_object_unref(result);
            g_object_unref(none);
        }
        if (bytes) g_object_unref(bytes);
        if (function) g_object_unref(function);
        g_object_unref(internals);
    }
    g_object_unref(world);
}

void answered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> call(static_cast<Pending*>(data));
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    if (!reply) {
        deliver(*call, -1, error ? error->message : "the desktop bridge is not available");
        g_clear_error(&error);
        return;
    }
    GUnixFDList* list = webkit_user_message_get_fd_list(reply);
    int fd = list && g_unix_fd_list_get_length(list) == 1 ? g_unix_fd_list_get(list, 0, nullptr) : -1;
    deliver(*call, fd, nullptr);
    if (fd >= 0) close(fd);
    g_object_unref(reply);
}

// Appends the text after the body: a u32 length and its UTF-8 bytes (made here, in native code, as
// the page's script makes them slowly).
bool append_text(int fd, JSCValue* text) {
    GBytes* bytes = jsc_value_to_string_as_bytes(text);
    gsize size = 0;
    const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    auto length = static_cast<std::uint32_t>(size);
    bool ok = bytes && size <= UINT32_MAX && append_to_file(fd, reinterpret_cast<const char*>(&length), sizeof length) &&
              append_to_file(fd, data ? data : "", size);
    if (bytes) g_bytes_unref(bytes);
    return ok;
}

// call(command, body, id[, text]): true once the call is on its way; its answer goes to the bridge's
// __deliverBytes(id, bytes) or __deliverBytes(id, undefined, error).
gboolean call(GPtrArray* args, gpointer where) {
    auto* place = static_cast<Place*>(where);
    auto arg = [args](guint i) { return i < args->len ? static_cast<JSCValue*>(g_ptr_array_index(args, i)) : nullptr; };
    JSCValue* command = arg(0);
    JSCValue* body = arg(1);
    JSCValue* id = arg(2);
    JSCValue* text = arg(3);
    if (text && jsc_value_is_undefined(text)) text = nullptr;
    if (!command || !jsc_value_is_string(command) || !body || !jsc_value_is_array_buffer(body) || !id ||
        !jsc_value_is_number(id) || (text && !jsc_value_is_string(text)))
        return FALSE;
    auto key = g_keys.find(place->page_id);
    if (key == g_keys.end()) return FALSE;
    WebKitWebPage* page = webkit_web_extension_get_page(g_extension, place->page_id);
    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&place->frame));
    if (!page || !frame) {
        if (frame) g_object_unref(frame);
        return FALSE;
    }
    auto* pending = new Pending(frame, jsc_value_to_double(id));
    g_object_unref(frame);
    gsize size = 0;
    auto* data = static_cast<const char*>(jsc_value_array_buffer_get_data(body, &size));
    int fd = memory_file(data ? data : "", data ? size : 0);
    if (fd >= 0 && text && !append_text(fd, text)) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        delete pending;
        return FALSE;
    }
    GUnixFDList* list = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
    gchar* command_text = jsc_value_to_string(command);
    WebKitUserMessage* message =
        webkit_user_message_new_with_fd_list(kCallMessage, g_variant_new("(ss)", key->second.c_str(), command_text), list);
    g_free(command_text);
    g_object_unref(list);
    webkit_web_page_send_message_to_view(page, message, nullptr, answered, pending);
    return TRUE;
}

// take_key(key): the relay's page key, for the calls of its page.
gboolean take_key(GPtrArray* args, gpointer where) {
    auto* place = static_cast<Place*>(where);
    JSCValue* key = args->len == 1 ? static_cast<JSCValue*>(g_ptr_array_index(args, 0)) : nullptr;
    if (!key || !jsc_value_is_string(key)) return FALSE;
    gchar* text = jsc_value_to_string(key);
    g_keys[place->page_id] = text;
    g_free(text);
    return TRUE;
}

// Only the top frame of the application's own pages gets the functions, as only there run the relay
// and the bridge: the relay's world the key function, the page's own world the call function.
void window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    const gchar* uri = webkit_frame_get_uri(frame);
    if (!webkit_frame_is_main_frame(frame) || !uri || !g_str_has_prefix(uri, "desktop://")) return;
    bool relay = world != webkit_script_world_get_default();
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* place = new Place;
    place->page_id = webkit_web_page_get_id(page);
    g_weak_ref_init(&place->frame, frame);
    auto forget = [](gpointer p) {
        auto* place = static_cast<Place*>(p);
        g_weak_ref_clear(&place->frame);
        delete place;
    };
    const char* name = relay ? kKeyFunction : kCallFunction;
    JSCValue* function = jsc_value_new_function_variadic(context, name, relay ? G_CALLBACK(take_key) : G_CALLBACK(call),
                                                         place, forget, G_TYPE_BOOLEAN);
    jsc_context_set_value(context, name, function);
    g_object_unref(function);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_extension = extension;
    // The world the window's relay script is placed in: the same name is the same world. Kept for
    // the life of the process.
    WebKitScriptWorld* world = webkit_script_world_new_with_name(kBridgeWorld);
    g_signal_connect(world, "window-object-cleared", G_CALLBACK(window_object_cleared), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(window_object_cleared), nullptr);
}
