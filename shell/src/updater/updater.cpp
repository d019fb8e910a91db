/*
 * Turns one query of the updater service into a three-way result: an error text, false for no
 * update, or true once the update has been announced to the page. The menu task and the plain
 * check command share that path; the menu task then maps the result to a dialog. Installing builds
 * its own updater and checks again, because the download needs the live update object and not just
 * the announced text.
 */
#include "updater.hpp"

#include "framework/services/dialog.hpp"

#include <cstdio>
#include <cstdlib>

namespace shell {
namespace {

// Builds an updater from the configuration and checks once.
framework::Status check_once(App& app, std::optional<framework::Update>& update) {
    auto* service = app.service<framework::UpdaterService>();
    if (!service) return framework::Status::failure("The updater service is not registered");
    std::optional<framework::Updater> updater;
    if (auto st = service->build(updater); !st.ok()) return st;
    return updater->check(update);
}

}  // namespace

json to_json(const UpdateAvailablePayload& p) {
    json j = json::object();
    j["version"] = p.version;
    // A missing text becomes null instead of being left out, so the page finds the same three keys
    // in each payload.
    j["notes"] = p.notes ? json(*p.notes) : json(nullptr);
    j["pub_date"] = p.pub_date ? json(*p.pub_date) : json(nullptr);
    return j;
}

UpdateAvailablePayload make_update_payload(const framework::Update& update) {
    UpdateAvailablePayload p;
    p.version = update.version;
    p.notes = update.notes;
    if (update.date) p.pub_date = format_pub_date(*update.date);
    return p;
}

std::string format_pub_date(const framework::OffsetDateTime& d) {
    char fraction[16];
    // Nine digits with leading zeros keep the decimal places right: 5000000 ns gives "005000000",
    // cut to "005" below, while 0 is cut down to a single "0".
    std::snprintf(fraction, sizeof fraction, "%09u", d.nanosecond);
    std::string frac = fraction;
    while (frac.size() > 1 && frac.back() == '0') frac.pop_back();
    // The sign is written separately from the original value, so the divisions work on a positive
    // number: -5400 becomes 5400 and prints as "-01:30:00".
    int off = std::abs(d.offset_seconds);
    char out[96];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %d:%02d:%02d.%s %c%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second, frac.c_str(), d.offset_seconds < 0 ? '-' : '+', off / 3600, off / 60 % 60,
                  off % 60);
    return out;
}

Result run_update_check(App& app) {
    std::optional<framework::Update> update;
    if (auto st = check_once(app, update); !st.ok()) return Result::err(st.error);
    // A successful check that leaves the optional empty means there is no newer version.
    if (!update) return Result::ok(false);
    (void)app.emit(EVENT_UPDATE_AVAILABLE, to_json(make_update_payload(*update)));
    // The result of the emit is dropped, so true means an update was found, not that a listener
    // received it.
    return Result::ok(true);
}

std::optional<UpdateCheckDialog> update_check_dialog(const Result& check, const std::string& version) {
    // The error case has to come first, since the value is read only from a successful result.
    if (check.is_err()) return UpdateCheckDialog{"Update check failed", "Update check failed: " + check.error(), "error"};
    if (check.value() == true) return std::nullopt;
    return UpdateCheckDialog{"No updates available", "You're on the latest version (v" + version + ").", "info"};
}

void menu_update_check_task(App& app) {
    auto dialog = update_check_dialog(run_update_check(app), app.config().package.version);
    if (!dialog) return;
    auto* dialogs = app.service<framework::DialogService>();
    if (!dialogs) return;
    // Shown on the main thread; the task does not wait for the user, and a failed hand-over is ignored.
    framework::MessageDialogOptions options;
    options.title = dialog->title;
    options.message = dialog->message;
    options.kind = dialog->kind;
    dialogs->message(app, std::move(options));
}

void spawn_menu_update_check(App& app) {
    // The task holds a reference to the app, so the app must outlive it.
    app.spawn([&app] { menu_update_check_task(app); });
}

Result check_for_updates(App& app, const json&) { return run_update_check(app); }

Result download_and_install_update(App& app, const json&) {
    auto* service = app.service<framework::UpdaterService>();
    if (!service) return Result::err("The updater service is not registered");
    std::optional<framework::Updater> updater;
    if (auto st = service->build(updater); !st.ok()) return Result::err(st.error);
    std::optional<framework::Update> update;
    if (auto st = updater->check(update); !st.ok()) return Result::err(st.error);
    // Having nothing to install is an error here, whereas the plain check answers false.
    if (!update) return Result::err("No update available");

    std::string archive;
    // Progress goes nowhere: the front end shows none.
    if (auto st = updater->download(*update, archive, [](std::size_t, std::optional<std::uint64_t>) {}); !st.ok())
        return Result::err(st.error);
    // A failed install returns before the restart, so the running program stays up and the page
    // gets the error.
    if (auto st = updater->install(*update, archive); !st.ok()) return Result::err(st.error);
    app.restart();
    // Reached only where the restart does not replace the process.
    return Result::ok(nullptr);
}

}  // namespace shell
