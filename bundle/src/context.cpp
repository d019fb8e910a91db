/*
 * Assembles the application configuration from constants and can do so on a thread with a larger
 * stack. build_app_context checks the version and the window labels, then adds bundle data, plugin
 * settings, the capability and a pointer to the packed files. build_context_on_thread runs such a
 * builder, waits for it, and either returns its result or ends the process. Exceptions cross from
 * the new thread to the waiting one through a ThreadJob.
 */
#include "bundle/context.hpp"

#include "bundle/assets.hpp"
#include "bundle_settings.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <regex>
#include <stdexcept>

namespace bundle {

const char* service_origin() { return settings::kServiceOrigin; }

// The whole text must match, and numbers may not have leading zeros: "1.0.0-beta.1+build.5"
// passes, "1.0" and "01.0.0" do not.
bool is_semver(const std::string& text) {
    static const std::regex re(
        R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(-((0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(\.(0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?(\+[0-9a-zA-Z-]+(\.[0-9a-zA-Z-]+)*)?$)");
    return std::regex_match(text, re);
}

namespace {

framework::WindowConfig main_window() {
    framework::WindowConfig w;
    w.label = "main";
    w.url = "/";
    w.title = "Wexly";
    w.width = 1200;
    w.height = 800;
    w.min_width = 700;
    w.min_height = 500;
    w.center = true;
    // The window starts hidden and stays so until something shows it; "show" is among the window
    // commands granted to the front end.
    w.visible = false;
    w.focus = true;
    w.title_bar_style = "Overlay";
    w.hidden_title = true;
    w.drag_drop_enabled = true;
    return w;
}

// Accepts ASCII letters and digits in the default locale, plus the four signs below. The cast
// keeps negative char values away from isalnum, where they would be undefined behaviour.
bool valid_label(const std::string& label) {
    if (label.empty()) return false;
    for (char c : label)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
    return true;
}

}  // namespace

framework::Config build_app_context() {
    framework::Config c;
    c.package = {"Wexly", kVersion, "to.wexly.desktop", "Wexly desktop shell", kPackageName,
                 settings::kMakerName, settings::kWebsite, settings::kWebsiteLabel};
    if (!is_semver(c.package.version)) throw std::runtime_error("invalid version text: " + c.package.version);
    c.windows = {main_window()};
    for (const auto& w : c.windows)
        if (!valid_label(w.label)) throw std::runtime_error("invalid window label: " + w.label);
    c.bundle.dev_url = "http://localhost:4208";
    c.bundle.frontend_dist = "../web/dist";
    // Beside the program, in an icon-theme folder of their own (rendered at build time).
    for (const char* size : {"16", "24", "32", "48", "64", "128", "256", "512"})
        c.bundle.icons.push_back(std::string("icons/hicolor/") + size + "x" + size + "/apps/wexly-desktop.png");
    c.bundle.icons.push_back("icons/hicolor/scalable/apps/wexly-desktop.svg");
    c.bundle.minimum_macos = "10.13";
    c.bundle.minimum_ios = "14.0";
    c.plugins = {
        {"deep-link", {{"desktop", {{"schemes", {"to.wexly.desktop.oauth"}}}}}},
        {"updater",
         {{"active", true},
          {"dialog", false},
          {"endpoints", {settings::kUpdaterEndpoint}},
          {"pubkey", settings::kUpdaterPubkey},
          {"windows", {{"installMode", "passive"}}}}},
    };
    c.capability = app_capability();
    // Points at a function-local static that lives until the program ends, so copies of the
    // configuration can share it.
    c.assets = &app_assets();
    c.with_global_object = false;
    return c;
}

namespace {

// Shared by both threads without a lock: the new thread writes it, and the caller reads it only
// after the join.
struct ThreadJob {
    const std::function<framework::Config()>* build;
    std::optional<framework::Config> result;
    std::exception_ptr failure;
};

void* context_thread_main(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    try {
        job->result = (*job->build)();
    } catch (...) {
        // An exception leaving a thread's start function would terminate the process, so it is
        // carried over to the caller instead.
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

framework::Config build_context_on_thread(const std::function<framework::Config()>& build) {
    // Lives on the caller's stack, which is sound because the join below comes before this
    // function can return.
    ThreadJob job{&build, std::nullopt, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, context_thread_main, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
        std::abort();
    }
    // Linux limits a thread name to 15 characters plus the terminator. The handle is valid only
    // until the join.
    pthread_setname_np(thread, "generated ctx");
    pthread_join(thread, nullptr);
    if (job.failure || !job.result) {
        std::string what = "unknown failure";
        try {
            // Rethrown only to read its text; an exception of another type keeps "unknown
            // failure".
            if (job.failure) std::rethrow_exception(job.failure);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "the generated application context panicked during its creation: %s\n", what.c_str());
        std::fflush(stderr);
        // Skips static destructors and exit handlers, and need not flush streams, hence the
        // explicit flush before it.
        std::_Exit(101);
    }
    return std::move(*job.result);
}

}  // namespace bundle
