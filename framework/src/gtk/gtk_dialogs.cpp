// Native dialogs of the GTK backend: GtkMessageDialog for messages, GtkFileChooserNative for the
// open and save panels. Each is modal to the application's visible window and answers once.

#include "gtk_internal.hpp"

#include <cstdlib>
#include <filesystem>

namespace framework::gtk {

namespace {

// Unknown kinds, the empty string included, fall through to the information type, so a caller's
// unexpected value still gives a usable dialog.
GtkMessageType message_type(const std::string& kind) {
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

// Works for the open and the save options alike, since it needs only `name` and `extensions` from
// the filter type. Extensions come without a dot: "png" becomes the pattern "*.png". The chooser
// takes over each new filter's floating reference, so nothing is unreferenced here.
template <class Filter> void add_filters(GtkFileChooser* chooser, const std::vector<Filter>& filters) {
    for (const auto& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// The caller owns both the list and every GFile in it, so each file is unreferenced in the loop
// and the list nodes are freed after it.
std::vector<PickedFile> chosen_files(GtkFileChooser* chooser) {
    std::vector<PickedFile> out;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* f = files; f; f = f->next) {
        GFile* file = G_FILE(f->data);
        PickedFile picked;
        // A location with no local path yields null here; `picked.path` then stays empty and only
        // the URI identifies the file.
        if (gchar* path = g_file_get_path(file)) {
            picked.path = std::filesystem::path(path);
            g_free(path);
        }
        gchar* uri = g_file_get_uri(file);
        picked.uri = uri ? uri : "";
        g_free(uri);
        out.push_back(std::move(picked));
        g_object_unref(file);
    }
    g_slist_free(files);
    return out;
}

// Heap box that carries a C++ callback through GTK's `gpointer` argument. The response handler
// deletes it after calling `done`.
template <class Done> struct Pending {
    Done done;
};

// Shows `chooser` modally; `answer` reads the choice (accepted or not) once, then the chooser goes.
void run_chooser(GtkFileChooserNative* chooser, std::function<void(GtkFileChooser*, bool accepted)> answer) {
    using Answer = std::function<void(GtkFileChooser*, bool)>;
    // The unary plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
    // can cast.
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
        auto* p = static_cast<Pending<Answer>*>(data);
        // Cancelling or closing the panel counts as not accepted. The answer must be read before
        // the unref below, which gives up the reference held since the chooser was created.
        p->done(GTK_FILE_CHOOSER(d), response == GTK_RESPONSE_ACCEPT);
        g_object_unref(d);
        delete p;
    }), new Pending<Answer>{std::move(answer)});
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // Showing returns at once and the response comes later from the main loop, so the answer
    // callback must own what it uses rather than refer to the caller's locals.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void GtkDialogs::message(const MessageDialogOptions& options, std::function<void()> done) {
    // The "%s" format keeps percent signs in the message literal: "100% done" is shown as written.
    // No stock buttons are requested because the single one is added below with its own label.
    GtkWidget* dialog = gtk_message_dialog_new(backend_.dialog_parent(), GTK_DIALOG_MODAL, message_type(options.kind),
                                               GTK_BUTTONS_NONE, "%s", options.message.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.empty() ? "_OK" : options.ok_label.c_str(),
                          GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
    auto* pending = new Pending<std::function<void()>>{std::move(done)};
    // The response code is ignored: pressing the button and closing the window both end in `done`.
    // The dialog is destroyed first, so it is gone by the time `done` runs and perhaps opens
    // another.
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
        auto* p = static_cast<Pending<std::function<void()>>*>(data);
        gtk_widget_destroy(GTK_WIDGET(d));
        p->done();
        delete p;
    }), pending);
    gtk_widget_show(dialog);
}

// Success means the panel was shown, not that a file was chosen; the choice reaches `done` later,
// through `run_chooser`.
Status GtkFileDialogs::show_open(App&, const OpenDialogOptions& options, std::function<void(OpenDialogAnswer)> done) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        options.title.empty() ? "Open" : options.title.c_str(), backend_.dialog_parent(),
        options.pick_folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_select_multiple(fc, options.multiple);
    add_filters(fc, options.filters);
    // A directory that does not exist is skipped, leaving the starting folder to GTK.
    if (options.directory && std::filesystem::is_directory(*options.directory))
        gtk_file_chooser_set_current_folder(fc, options.directory->c_str());
    if (options.file_name) gtk_file_chooser_set_current_name(fc, options.file_name->c_str());
    run_chooser(chooser, [done = std::move(done)](GtkFileChooser* c, bool accepted) {
        // Stays default-constructed on cancel, so `done` is called in either case.
        OpenDialogAnswer answer;
        if (accepted) answer = chosen_files(c);
        done(std::move(answer));
    });
    return Status::success();
}

void GtkDialogs::save(const SaveDialogOptions& options, std::function<void(PickedPath)> done) {
#if WEXLY_AUTOMATION_BUILD
    // Automation builds only: a driven test cannot press the native panel's buttons, so the path in
    // WEXLY_AUTOMATION_SAVE_ANSWER (empty for Cancel) stands in for the user's choice.
    if (const char* scripted = std::getenv("WEXLY_AUTOMATION_SAVE_ANSWER")) {
        // Here `done` runs before `save` returns, whereas the panel calls it later from the main
        // loop.
        done(*scripted ? PickedPath(std::string(scripted)) : PickedPath());
        return;
    }
#endif
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(options.title.empty() ? "Save" : options.title.c_str(),
                                                                backend_.dialog_parent(),
                                                                GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    // GTK itself asks before an existing file is replaced, so a path that arrives as accepted has
    // passed that question.
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    add_filters(fc, options.filters);
    if (!options.default_path.empty()) {
        std::filesystem::path p(options.default_path);
        // The default path may be a folder, a full path or a bare name. An existing folder
        // "/home/me" only sets where the panel starts; "/home/me/a.txt" starts it in "/home/me"
        // with "a.txt" filled in; "a.txt" has no parent path, so only the name is set.
        if (std::filesystem::is_directory(p)) {
            gtk_file_chooser_set_current_folder(fc, p.c_str());
        } else {
            if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path()))
                gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
            gtk_file_chooser_set_current_name(fc, p.filename().c_str());
        }
    }
    run_chooser(chooser, [done = std::move(done)](GtkFileChooser* c, bool accepted) {
        PickedPath answer;
        // Null on cancel and also when the choice has no local path; both hand an empty PickedPath
        // to `done`.
        if (gchar* name = accepted ? gtk_file_chooser_get_filename(c) : nullptr) {
            answer = std::string(name);
            g_free(name);
        }
        done(std::move(answer));
    });
}

}  // namespace framework::gtk
