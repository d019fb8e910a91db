/*
 * Reacts to events of the main window and tells the page whether the service can be reached.
 * Resizes and the toolbar command both end in the same toolbar function, which has to run on the
 * main thread. Focus gains start a pooled task that requests the health address through libcurl
 * and emits a boolean; the command runs the same probe but returns its result to the caller.
 */
#include "chrome.hpp"

#include "bundle/context.hpp"
#include "framework/args.hpp"
#include "lib/main_window.hpp"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace shell {

void on_main_window_event(framework::Window& window, const framework::WindowEvent& event) {
    using framework::WindowEventKind;
    switch (event.kind) {
    case WindowEventKind::CloseRequested:
        (void)window.hide();
        *event.prevent_close = true;
        break;
    case WindowEventKind::Resized:
        // The full-screen question cannot fail on this platform; a missing answer would attach.
        apply_macos_toolbar(window, !window.is_fullscreen());
        break;
    case WindowEventKind::Focused:
        // Losing focus arrives as the same kind of event with `focused` false and starts no probe.
        if (event.focused) spawn_connectivity_probe(window.app());
        break;
    default:
        break;
    }
}

void apply_macos_toolbar(framework::Window& window, bool attached) {
    if (!window.app().on_main_thread()) {
        std::fprintf(stderr, "[toolbar] apply_macos_toolbar called off main thread; skipping\n");
        return;
    }
    if (!window.has_native_handle()) {
        std::fprintf(stderr, "[toolbar] ns_window() null\n");
        return;
    }
    if (!attached) {
        window.set_toolbar(std::nullopt);
        return;
    }
    window.set_toolbar(framework::Toolbar{kToolbarIdentifier, false, "unified"});
}

Result set_macos_toolbar(App& app, const json& args) {
    auto attached = framework::arg_bool(args, "attached", "set_macos_toolbar");
    if (!attached) return Result::err(attached.error());
    auto window = main_window(app);
    if (!window) return Result::err("main window not found");
    // The closure takes copies of the window handle and the flag, so it does not depend on this
    // call's locals. The status covers the hand-over alone: the toolbar function returns nothing,
    // so its early exits do not show up here.
    auto st = app.run_on_main([window, value = *attached] { apply_macos_toolbar(*window, value); });
    return st.ok() ? Result::ok() : Result::err(st.error);
}

std::string health_url() { return std::string(bundle::service_origin()) + "/api/health"; }

namespace {

// The answer counts once its headers are in: the body is never read, so a slow one does not make
// the service look offline.
struct HealthAnswer {
    long status = 0;
    bool headers_done = false;
};

// libcurl passes one header line per call, without a terminating null. An interim answer such as
// 100 has its own status line and blank line, so the blank line counts only from status 200 up,
// and a later status line overwrites the earlier one.
size_t on_health_header(char* data, size_t size, size_t nmemb, void* user) {
    auto* answer = static_cast<HealthAnswer*>(user);
    std::string_view line(data, size * nmemb);
    if (line.rfind("HTTP/", 0) == 0) {
        auto space = line.find(' ');
        // "HTTP/1.1 204 No Content" yields "204"; a status line without a space yields 0, which
        // reads as offline.
        answer->status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    } else if ((line == "\r\n" || line == "\n") && answer->status >= 200) {
        answer->headers_done = true;
    }
    // Returning another count would make libcurl abort the transfer.
    return size * nmemb;
}

// Called only when a body begins: stop there.
size_t stop_at_body(char*, size_t, size_t, void*) { return CURL_WRITEFUNC_ERROR; }

}  // namespace

Result probe_health(const std::string& url) {
    // The static makes the global set-up run once, even when several probes start together, and
    // its failure is remembered for later calls.
    static const bool curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    CURL* curl = curl_ready ? curl_easy_init() : nullptr;
    if (!curl) return Result::err("failed to create the HTTP client");
    HealthAnswer answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 3000L);
    // Keeps libcurl from using signals for time-outs, which matters because probes run on pool
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_health_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, stop_at_body);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // An answer with a body ends in a write error, because the body callback stops it on purpose;
    // that counts once the headers are complete. A 204 has no body and ends with CURLE_OK.
    // Redirects are not followed, so a 301 is offline.
    bool answered = rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && answer.headers_done);
    return Result::ok(answered && answer.status >= 200 && answer.status <= 299);
}

Result check_connectivity(App&, const json&) { return probe_health(health_url()); }

void connectivity_probe_task(App& app) {
    Result r = check_connectivity(app, json::object());
    // A client that could not be created is reported as offline too; the event has no separate
    // error form.
    bool online = r.is_ok() && r.value().get<bool>();
    (void)app.emit(EVENT_CONNECTIVITY_CHANGED, online);
}

void spawn_connectivity_probe(App& app) {
    app.spawn([&app] { connectivity_probe_task(app); });
}

}  // namespace shell
