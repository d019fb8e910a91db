// A Secret Service standing in for a keyring whose prompt waits on the user. It owns the service's
// name on the session bus and keeps items in memory in one collection, the default one. Every write
// answers with a prompt; once the program asks for it to be shown, this prints "prompting" and
// completes it only when a line arrives on standard input: "accept" stores the item, "dismiss" does
// not. It prints "ready" once it owns the name. Plain sessions only: secrets travel unencrypted,
// which is fine on a test's private bus.

#include <gio/gio.h>

#include <stdio.h>
#include <string.h>

// Claims a well-known name on the session bus and answers calls from a GLib main loop, which also
// watches standard input, so handlers and input lines take turns and the shared state needs no
// lock. A write passes through two places: the create call parks it in `pending`, and completing
// the prompt either moves it to `items` or frees it. Searches and secret reads look only at
// `items`, so a parked write stays invisible until it is accepted. Objects are registered before
// the name is requested, and the loop starts last.
#define SERVICE_PATH "/org/freedesktop/secrets"
#define COLLECTION_PATH "/org/freedesktop/secrets/collection/login"
#define SESSION_PATH "/org/freedesktop/secrets/session/1"
#define PROMPT_PATH "/org/freedesktop/secrets/prompt/1"

// The order of the interfaces matters: main picks them by index, 0 for the service, 1 for the
// collection and 2 for the prompt.
static const char introspection[] =
    "<node>"
    " <interface name='org.freedesktop.Secret.Service'>"
    "  <method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
    "   <arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
    "  <method name='ReadAlias'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>"
    "  <method name='SearchItems'><arg type='a{ss}' direction='in'/><arg type='ao' direction='out'/>"
    "   <arg type='ao' direction='out'/></method>"
    "  <method name='GetSecrets'><arg type='ao' direction='in'/><arg type='o' direction='in'/>"
    "   <arg type='a{o(oayays)}' direction='out'/></method>"
    "  <method name='Unlock'><arg type='ao' direction='in'/><arg type='ao' direction='out'/>"
    "   <arg type='o' direction='out'/></method>"
    "  <property name='Collections' type='ao' access='read'/>"
    " </interface>"
    " <interface name='org.freedesktop.Secret.Collection'>"
    "  <method name='CreateItem'><arg type='a{sv}' direction='in'/><arg type='(oayays)' direction='in'/>"
    "   <arg type='b' direction='in'/><arg type='o' direction='out'/><arg type='o' direction='out'/></method>"
    "  <property name='Label' type='s' access='read'/>"
    "  <property name='Locked' type='b' access='read'/>"
    " </interface>"
    " <interface name='org.freedesktop.Secret.Prompt'>"
    "  <method name='Prompt'><arg type='s' direction='in'/></method>"
    "  <method name='Dismiss'/>"
    "  <signal name='Completed'><arg type='b'/><arg type='v'/></signal>"
    " </interface>"
    "</node>";

typedef struct {
    char *path;
    GVariant *attributes;  // a{ss}
    GBytes *secret;
} Item;

static GDBusConnection *bus;
static GPtrArray *items;  // of Item*
// Owned here until complete_prompt hands it to `items` or frees it. There is one slot because
// there is one prompt path.
static Item *pending;     // the write waiting on the prompt
// Advances on every write, even one later dismissed, so a path is not reused: if the first write
// is dismissed and the second accepted, the stored item ends in "/2".
static int next_item = 1;

// Expects all three fields to be set, as collection_call leaves them. Also serves as the free
// function of `items`.
static void item_free(Item *item) {
    g_free(item->path);
    g_variant_unref(item->attributes);
    g_bytes_unref(item->secret);
    g_free(item);
}

// Gives the paths of the items that carry every pair of the query; extra attributes on the item do
// not matter. An item {a:1, b:2} matches {a:1} but not {a:1, c:3}, and an empty or null query
// matches every item.
static GVariant *item_paths(GVariant *query) {
    GVariantBuilder paths;
    g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
    for (guint i = 0; i < items->len; ++i) {
        Item *item = g_ptr_array_index(items, i);
        gboolean all = TRUE;
        GVariantIter iter;
        const char *key, *value;
        if (query) {
            g_variant_iter_init(&iter, query);
            while (all && g_variant_iter_next(&iter, "{&s&s}", &key, &value)) {
                const char *have = NULL;
                // The lookup comes first: for a missing key it fails and strcmp is not reached
                // with a null `have`.
                all = g_variant_lookup(item->attributes, key, "&s", &have) && strcmp(have, value) == 0;
            }
        }
        if (all) g_variant_builder_add(&paths, "o", item->path);
    }
    return g_variant_builder_end(&paths);
}

// Builds the (session, parameters, value, content type) tuple. The parameters stay empty because a
// plain session has nothing to pass for decryption. The result is a floating reference, which the
// caller's builder takes over.
static GVariant *secret_of(const Item *item) {
    gsize size = 0;
    const void *data = g_bytes_get_data(item->secret, &size);
    return g_variant_new("(o@ay@ays)", SESSION_PATH, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                         g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data, size, 1), "text/plain");
}

static void service_call(GDBusMethodInvocation *call, const char *method, GVariant *params) {
    if (strcmp(method, "OpenSession") == 0) {
        const char *algorithm = NULL;
        g_variant_get(params, "(&sv)", &algorithm, NULL);
        // Clients such as libsecret may offer an encrypted algorithm first; this error is what
        // lets them ask again with "plain".
        if (strcmp(algorithm, "plain") != 0) {
            g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.NotSupported",
                                                       "only plain sessions");
            return;
        }
        g_dbus_method_invocation_return_value(call, g_variant_new("(vo)", g_variant_new_string(""), SESSION_PATH));
    } else if (strcmp(method, "ReadAlias") == 0) {
        // Every alias resolves to the one collection, whatever name was asked for.
        g_dbus_method_invocation_return_value(call, g_variant_new("(o)", COLLECTION_PATH));
    } else if (strcmp(method, "SearchItems") == 0) {
        GVariant *query = g_variant_get_child_value(params, 0);
        GVariant *found = item_paths(query);
        g_variant_unref(query);
        // The first list holds unlocked items, the second locked ones. Nothing here is ever
        // locked, so the second is always empty.
        g_dbus_method_invocation_return_value(call, g_variant_new("(@ao@ao)", found, g_variant_new("ao", NULL)));
    } else if (strcmp(method, "GetSecrets") == 0) {
        GVariantIter *wanted = NULL;
        const char *path;
        GVariantBuilder out;
        g_variant_builder_init(&out, G_VARIANT_TYPE("a{o(oayays)}"));
        g_variant_get(params, "(aoo)", &wanted, NULL);
        while (g_variant_iter_next(wanted, "&o", &path))
            for (guint i = 0; i < items->len; ++i) {
                Item *item = g_ptr_array_index(items, i);
                // A path that matches no item is left out of the answer rather than failing the
                // call.
                if (strcmp(item->path, path) == 0) g_variant_builder_add(&out, "{o@(oayays)}", path, secret_of(item));
            }
        g_variant_iter_free(wanted);
        g_dbus_method_invocation_return_value(call, g_variant_new("(@a{o(oayays)})", g_variant_builder_end(&out)));
    } else if (strcmp(method, "Unlock") == 0) {
        GVariant *paths = g_variant_get_child_value(params, 0);
        // Reports every requested path as unlocked; "/" is the protocol's way of saying that no
        // prompt is needed.
        g_dbus_method_invocation_return_value(call, g_variant_new("(@aoo)", paths, "/"));
    }
}

static void collection_call(GDBusMethodInvocation *call, GVariant *params) {
    GVariant *properties = NULL, *secret = NULL;
    g_variant_get(params, "(@a{sv}@(oayays)b)", &properties, &secret, NULL);
    // A new write replaces one still waiting, which is dropped without a Completed signal.
    if (pending) item_free(pending);
    pending = g_new0(Item, 1);
    pending->path = g_strdup_printf(COLLECTION_PATH "/%d", next_item++);
    pending->attributes = g_variant_lookup_value(properties, "org.freedesktop.Secret.Item.Attributes",
                                                 G_VARIANT_TYPE("a{ss}"));
    // The lookup returns a reference we own while g_variant_new returns a floating one; sinking it
    // makes both cases alike for the unref in item_free.
    if (!pending->attributes) pending->attributes = g_variant_ref_sink(g_variant_new("a{ss}", NULL));
    // Child 2 of (oayays) is the secret's value, after the session path and the parameters.
    GVariant *value = g_variant_get_child_value(secret, 2);
    gsize size = 0;
    const void *data = g_variant_get_fixed_array(value, &size, 1);
    // Copies the bytes, since `data` points into `value`, which is released next.
    pending->secret = g_bytes_new(data, size);
    g_variant_unref(value);
    g_variant_unref(secret);
    g_variant_unref(properties);
    // "/" in the item's place says that none exists yet; the caller has to run the prompt and wait
    // for its Completed signal.
    g_dbus_method_invocation_return_value(call, g_variant_new("(oo)", "/", PROMPT_PATH));
}

static void complete_prompt(gboolean accepted) {
    // An input line or a Dismiss call with no write waiting has no effect.
    if (!pending) return;
    GVariant *result = accepted ? g_variant_new_object_path(pending->path) : g_variant_new_string("");
    // The signal's first value means "dismissed", hence the negation; on acceptance the second
    // carries the new item's path.
    g_dbus_connection_emit_signal(bus, NULL, PROMPT_PATH, "org.freedesktop.Secret.Prompt", "Completed",
                                  g_variant_new("(bv)", !accepted, result), NULL);
    // The array now owns the item, so `pending` must be cleared without freeing it.
    if (accepted) g_ptr_array_add(items, pending);
    else item_free(pending);
    pending = NULL;
}

static void method_call(GDBusConnection *connection, const char *sender, const char *path, const char *interface,
                        const char *method, GVariant *params, GDBusMethodInvocation *call, gpointer data) {
    (void)connection, (void)sender, (void)path, (void)data;
    if (strcmp(interface, "org.freedesktop.Secret.Service") == 0) {
        service_call(call, method, params);
    } else if (strcmp(interface, "org.freedesktop.Secret.Collection") == 0) {
        collection_call(call, params);
    } else if (strcmp(method, "Prompt") == 0) {
        // Answers at once; the outcome travels later in the Completed signal.
        g_dbus_method_invocation_return_value(call, NULL);
        printf("prompting\n");
        // Standard output is fully buffered when it is a pipe, so without the flush a waiting
        // reader would not see the line.
        fflush(stdout);
    } else {
        // What remains is the prompt's Dismiss: the reply goes out first, then the write is
        // dropped as if the user had refused.
        g_dbus_method_invocation_return_value(call, NULL);
        complete_prompt(FALSE);
    }
}

static GVariant *get_property(GDBusConnection *connection, const char *sender, const char *path,
                              const char *interface, const char *name, GError **error, gpointer data) {
    (void)connection, (void)sender, (void)path, (void)interface, (void)error, (void)data;
    if (strcmp(name, "Collections") == 0) {
        const char *paths[] = {COLLECTION_PATH};
        return g_variant_new_objv(paths, 1);
    }
    if (strcmp(name, "Label") == 0) return g_variant_new_string("Login");
    // The remaining property is Locked: the collection always reports itself open.
    return g_variant_new_boolean(FALSE);
}

static gboolean on_input(GIOChannel *channel, GIOCondition condition, gpointer loop) {
    (void)condition;
    char *line = NULL;
    GIOStatus status = g_io_channel_read_line(channel, &line, NULL, NULL, NULL);
    // The end of input ends the program, so it does not outlive whoever drives it.
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        g_main_loop_quit(loop);
        return G_SOURCE_REMOVE;
    }
    // The line still has its newline, hence a prefix test. Any line that does not start with
    // "accept" dismisses, not just "dismiss".
    if (line) complete_prompt(g_str_has_prefix(line, "accept"));
    g_free(line);
    return G_SOURCE_CONTINUE;
}

static void name_acquired(GDBusConnection *connection, const char *name, gpointer data) {
    (void)connection, (void)name, (void)data;
    printf("ready\n");
    fflush(stdout);
}

// Also runs when another process already owns the name, in which case "ready" is not printed and
// the loop ends.
static void name_lost(GDBusConnection *connection, const char *name, gpointer loop) {
    (void)connection;
    fprintf(stderr, "stand-in Secret Service: could not own %s\n", name);
    g_main_loop_quit(loop);
}

int main(void) {
    GError *error = NULL;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (!bus) {
        fprintf(stderr, "stand-in Secret Service: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(introspection, NULL);
    static const GDBusInterfaceVTable vtable = {method_call, get_property, NULL, {0}};
    g_dbus_connection_register_object(bus, SERVICE_PATH, node->interfaces[0], &vtable, NULL, NULL, NULL);
    g_dbus_connection_register_object(bus, COLLECTION_PATH, node->interfaces[1], &vtable, NULL, NULL, NULL);
    // Writes to the default collection go straight to its alias path.
    g_dbus_connection_register_object(bus, SERVICE_PATH "/aliases/default", node->interfaces[1], &vtable, NULL, NULL,
                                      NULL);
    // All objects are in place before the name is requested, so a client that sees the name appear
    // finds them answering.
    g_dbus_connection_register_object(bus, PROMPT_PATH, node->interfaces[2], &vtable, NULL, NULL, NULL);
    items = g_ptr_array_new_with_free_func((GDestroyNotify)item_free);
    GMainLoop *loop = g_main_loop_new(NULL, FALSE);
    GIOChannel *input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN | G_IO_HUP, on_input, loop);
    g_bus_own_name_on_connection(bus, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_NONE, name_acquired,
                                 name_lost, loop, NULL);
    g_main_loop_run(loop);
    return 0;
}
