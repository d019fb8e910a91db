/*
 * Turns the application's menu description into GTK menu bars, one for each native window, and
 * carries out the predefined items. Setting a menu first checks all its accelerators, then stores
 * a copy and builds each window's bar recursively with its own accelerator group. Activated items
 * go back through `app.menus()`: custom ones deliver their id, predefined ones are performed on
 * the window they were built for. The stored copy is what the About dialog later takes its details
 * from.
 */
#include "gtk_menus.hpp"

#include "framework/app.hpp"

#include <webkit2/webkit2.h>

#include <cctype>
#include <map>

namespace framework::gtk {
namespace {

// Object data key on the GtkWindow for its current menu bar. The pointer is borrowed: the box owns
// the bar, so the entry has to be replaced whenever the bar is.
const char* kMenuBarKey = "wexly-menu-bar";

// Single characters are lowered first, so "S" and "s" both give the key value of "s"; Shift is
// carried only by the modifiers. Longer names go through the table where GTK spells them
// differently ("PageUp" is "Page_Up") and otherwise unchanged, as with "F5".
std::optional<guint> key_value(const std::string& key) {
    if (key.size() == 1) {
        auto c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(key[0])));
        guint value = gdk_unicode_to_keyval(c);
        // GDK returns the code point with 0x01000000 set when it has no key symbol for a
        // character, which counts as an unknown key here.
        return value == (c | 0x01000000) ? std::nullopt : std::optional<guint>(value);
    }
    static const std::map<std::string, const char*> names = {
        {"Space", "space"}, {"Enter", "Return"},       {"Backspace", "BackSpace"},  {"PageUp", "Page_Up"},
        {"PageDown", "Page_Down"}, {"Plus", "plus"},
    };
    auto it = names.find(key);
    guint value = gdk_keyval_from_name(it != names.end() ? it->second : key.c_str());
    if (value == GDK_KEY_VoidSymbol || value == 0) return std::nullopt;
    return value;
}

// The window holding this menu, as the application knows it.
Window* find_window(App& app, GtkWindow* native) {
    // `native_window()` can be null for a window, so without this check a null argument could
    // match such a window.
    if (!native) return nullptr;
    for (auto& w : app.windows())
        if (w->native_window() == native) return w.get();
    return nullptr;
}

// Signal data of a custom item. It holds its own copy of the id, so it does not depend on the
// MenuItem it was built from; `app` is borrowed and must outlive the widget.
struct CustomItem {
    App* app;
    std::string id;
};

// Signal data of a predefined item. `target` is only compared in `find_window`, not dereferenced,
// and may be null.
struct PredefinedAction {
    App* app;
    PredefinedItem item;
    GtkWindow* target;
};

void activate_custom(GtkMenuItem*, gpointer data) {
    auto* item = static_cast<CustomItem*>(data);
    item->app->menus().deliver(MenuEvent{item->id});
}

void activate_predefined(GtkMenuItem*, gpointer data) {
    auto* action = static_cast<PredefinedAction*>(data);
    action->app->menus().perform(action->item, find_window(*action->app, action->target));
}

// Closure notifier that deletes the data when GTK drops the signal handler, for instance as the
// menu item is destroyed. This ties each CustomItem or PredefinedAction to its widget.
template <class T> void free_data(gpointer data, GClosure*) { delete static_cast<T*>(data); }

// Depth-first search that returns the first web view found, or null. The child list is a fresh
// copy whose nodes must be freed, but the widgets in it are not owned.
WebKitWebView* find_web_view(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    WebKitWebView* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = find_web_view(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}

void show_about(const AboutMetadata& about, GtkWindow* parent) {
    GtkWidget* dialog = gtk_about_dialog_new();
    auto* d = GTK_ABOUT_DIALOG(dialog);
    if (about.name) gtk_about_dialog_set_program_name(d, about.name->c_str());
    if (about.version) gtk_about_dialog_set_version(d, about.version->c_str());
    if (about.website) gtk_about_dialog_set_website(d, about.website->c_str());
    if (about.website_label) gtk_about_dialog_set_website_label(d, about.website_label->c_str());
    if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    // The dialog is shown without waiting, so this handler is what removes it once the user closes
    // it.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

// Puts `bar` above the web view in the window's box, replacing an earlier menu bar; a first bar grows
// the window so the content keeps its size. The web view itself stays where it is.
void attach_menu_bar(GtkWindow* window, GtkWidget* bar) {
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(window));
    // The bar can only be placed in a window whose direct child is a box; with any other layout
    // this returns without attaching it.
    if (!box || !GTK_IS_BOX(box)) return;
    auto* old = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kMenuBarKey));
    if (old) gtk_container_remove(GTK_CONTAINER(box), old);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(box), bar, 0);
    gtk_widget_show_all(bar);
    // Only a first bar adds height, otherwise each menu change would add more. With a default
    // height of 600 and a bar of 30 the new default is 630. An unset default height is reported as
    // -1 and left alone.
    if (!old) {
        int min_height = 0, bar_height = 0, width = 0, height = 0;
        gtk_widget_get_preferred_height(bar, &min_height, &bar_height);
        gtk_window_get_default_size(window, &width, &height);
        if (height > 0) gtk_window_set_default_size(window, width, height + bar_height);
    }
    g_object_set_data(G_OBJECT(window), kMenuBarKey, bar);
}

}  // namespace

// Key "S" with `control` and `shift` set gives the key value of "s" with the control and shift
// masks combined. The mask is built as an unsigned number because C++ does not let `|=` work on a
// plain enum.
std::optional<std::pair<guint, GdkModifierType>> gtk_accelerator(const Accelerator& acc) {
    auto key = key_value(acc.key);
    if (!key) return std::nullopt;
    unsigned mods = 0;
    if (acc.control) mods |= GDK_CONTROL_MASK;
    if (acc.shift) mods |= GDK_SHIFT_MASK;
    if (acc.alt) mods |= GDK_MOD1_MASK;
    if (acc.super) mods |= GDK_SUPER_MASK;
    return std::pair{*key, static_cast<GdkModifierType>(mods)};
}

// Calls itself for submenus, passing the same accelerator group and target down, so nested items
// act on the same window. `accel` may be null, in which case the items are built without
// shortcuts.
void fill_menu(App& app, GtkMenuShell* shell, const std::vector<MenuItem>& items, GtkAccelGroup* accel,
               GtkWindow* target) {
    for (const auto& item : items) {
        GtkWidget* widget = nullptr;
        switch (item.kind) {
        case MenuItem::Kind::Separator:
            widget = gtk_separator_menu_item_new();
            break;
        case MenuItem::Kind::Submenu: {
            widget = gtk_menu_item_new_with_label(item.text.c_str());
            GtkWidget* sub = gtk_menu_new();
            if (accel) gtk_menu_set_accel_group(GTK_MENU(sub), accel);
            fill_menu(app, GTK_MENU_SHELL(sub), item.items, accel, target);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), sub);
            break;
        }
        case MenuItem::Kind::Custom:
            widget = gtk_menu_item_new_with_label(item.text.c_str());
            g_signal_connect_data(widget, "activate", G_CALLBACK(activate_custom), new CustomItem{&app, item.id},
                                  free_data<CustomItem>, GConnectFlags(0));
            break;
        case MenuItem::Kind::Predefined:
            // `continue` moves on to the next item, past the shared steps below that need a
            // widget.
            if (item.predefined == PredefinedItem::Services) continue;  // no such menu here
            widget = gtk_menu_item_new_with_label(item.text.c_str());
            g_signal_connect_data(widget, "activate", G_CALLBACK(activate_predefined),
                                  new PredefinedAction{&app, item.predefined, target}, free_data<PredefinedAction>,
                                  GConnectFlags(0));
            break;
        }
        gtk_widget_set_sensitive(widget, item.enabled);
        std::optional<std::pair<guint, GdkModifierType>> key;
        if (item.accelerator)
            if (auto acc = parse_accelerator(*item.accelerator)) key = gtk_accelerator(*acc);
        // An accelerator that does not parse or has no GTK key leaves the item without a shortcut
        // and reports nothing; `set_application_menu` rejects such menus before it gets here.
        if (accel && key) gtk_widget_add_accelerator(widget, "activate", accel, key->first, key->second, GTK_ACCEL_VISIBLE);
        gtk_menu_shell_append(shell, widget);
    }
}

Status GtkMenus::set_application_menu(App& app, const Menu& menu) {
    // Every key must be one GTK knows before anything is changed.
    std::vector<const MenuItem*> pending;
    // An explicit stack visits items at every depth. It holds pointers into `menu`, which stays
    // unchanged during the walk.
    for (const auto& item : menu.items) pending.push_back(&item);
    while (!pending.empty()) {
        const MenuItem* item = pending.back();
        pending.pop_back();
        for (const auto& child : item->items) pending.push_back(&child);
        if (!item->accelerator) continue;
        auto acc = parse_accelerator(*item->accelerator);
        if (!acc || !gtk_accelerator(*acc))
            return Status::failure("accelerator \"" + *item->accelerator + "\" has no key on this platform");
    }
    // Reached only once every accelerator has passed, so a failure leaves both the stored menu and
    // the windows' bars as they were.
    menu_ = menu;
    for (auto& w : app.windows()) {
        auto* native = static_cast<GtkWindow*>(w->native_window());
        if (!native) continue;
        GtkAccelGroup* accel = gtk_accel_group_new();
        gtk_window_add_accel_group(native, accel);
        // The window holds its own reference from the call above, so `accel` remains valid for
        // `fill_menu` after this one is dropped.
        g_object_unref(accel);
        GtkWidget* bar = gtk_menu_bar_new();
        fill_menu(app, GTK_MENU_SHELL(bar), menu.items, accel, native);
        attach_menu_bar(native, bar);
    }
    return Status::success();
}

// About comes before the null check because it also works without a window; the other items need
// one and do nothing otherwise.
void GtkMenus::perform(App&, PredefinedItem item, Window* target) {
    auto* native = target ? static_cast<GtkWindow*>(target->native_window()) : nullptr;
    if (item == PredefinedItem::About) {
        // Looks at the direct children of the top-level menus, not deeper. If several About items
        // exist, the last one's details win; if none does, the dialog opens with empty metadata.
        std::optional<AboutMetadata> about;
        for (const auto& sub : menu_.items)
            for (const auto& i : sub.items)
                if (i.kind == MenuItem::Kind::Predefined && i.predefined == PredefinedItem::About) about = i.about;
        show_about(about.value_or(AboutMetadata{}), native);
        return;
    }
    if (!native) return;
    if (item == PredefinedItem::Fullscreen) {
        // A window not yet realized has no GdkWindow and counts as not fullscreen, so the toggle
        // then asks for fullscreen.
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(native));
        bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
        if (full) gtk_window_unfullscreen(native);
        else gtk_window_fullscreen(native);
        return;
    }
    static const std::map<PredefinedItem, const char*> editing = {
        {PredefinedItem::Undo, WEBKIT_EDITING_COMMAND_UNDO},   {PredefinedItem::Redo, WEBKIT_EDITING_COMMAND_REDO},
        {PredefinedItem::Cut, WEBKIT_EDITING_COMMAND_CUT},     {PredefinedItem::Copy, WEBKIT_EDITING_COMMAND_COPY},
        {PredefinedItem::Paste, WEBKIT_EDITING_COMMAND_PASTE}, {PredefinedItem::SelectAll, WEBKIT_EDITING_COMMAND_SELECT_ALL},
    };
    auto it = editing.find(item);
    // Predefined items outside the editing table have no action here and are ignored.
    if (it == editing.end()) return;
    if (WebKitWebView* view = find_web_view(GTK_WIDGET(native))) webkit_web_view_execute_editing_command(view, it->second);
}

}  // namespace framework::gtk
