/*
 * Builds error events and posts them, with crash dumps as attachments, to a Sentry ingest
 * endpoint. parse_dsn splits the configured destination into the parts that later form the URL and
 * the authentication header. Both report methods take a basic event from capture_message, adjust
 * it and pass it to send(), which blocks until the request ends. capture_fatal_errors installs a
 * terminate handler that reports the uncaught exception before aborting. The service itself only
 * holds a share of the reporter.
 */
#include "framework/services/error_reporting.hpp"

#include "../http/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>

namespace framework {

// Splits scheme, keys, host, port, path and project, and refuses the text if a needed part is
// missing. Keys "abc:xyz" give public "abc" and secret "xyz"; without a colon it is all public
// key. After the host, "/base/42/" gives path "base" and project "42".
std::optional<Dsn> parse_dsn(std::string_view text) {
    Dsn d;
    auto sep = text.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    d.scheme = std::string(text.substr(0, sep));
    if (d.scheme != "http" && d.scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(sep + 3);
    auto at = rest.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view auth = rest.substr(0, at);
    rest = rest.substr(at + 1);
    auto colon = auth.find(':');
    d.public_key = std::string(auth.substr(0, colon));
    if (colon != std::string_view::npos) d.secret_key = std::string(auth.substr(colon + 1));
    if (d.public_key.empty()) return std::nullopt;
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view hostport = rest.substr(0, slash);
    std::string_view path = rest.substr(slash + 1);
    auto pc = hostport.rfind(':');
    // A bracketed IPv6 host contains colons of its own, so it is kept whole. A port after the
    // bracket stays in `host` and still reaches the URL that way.
    if (pc != std::string_view::npos && hostport.find(']') == std::string_view::npos) {
        d.port = std::string(hostport.substr(pc + 1));
        hostport = hostport.substr(0, pc);
        // all_of is true for an empty text, so a colon with no digits after it needs its own test.
        if (d.port.empty() || !std::all_of(d.port.begin(), d.port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
    }
    d.host = std::string(hostport);
    if (d.host.empty()) return std::nullopt;
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    auto last = path.rfind('/');
    d.project_id = std::string(last == std::string_view::npos ? path : path.substr(last + 1));
    if (last != std::string_view::npos) d.path = std::string(path.substr(0, last));
    // The last segment is taken whole, so a query or fragment would end up in the project id; such
    // texts are refused.
    if (d.project_id.empty() || d.project_id.find_first_of("?#") != std::string::npos) return std::nullopt;
    return d;
}

ErrorReporter::ErrorReporter(std::string release, std::optional<std::string> dsn_text) : release_(std::move(release)) {
    // A text that does not parse leaves dsn_ empty, just as if none had been given.
    if (dsn_text && !dsn_text->empty()) dsn_ = parse_dsn(*dsn_text);
}

namespace {

std::string event_id() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    // Two 64-bit numbers at 16 hex digits each make 32 characters, plus the closing zero.
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                  static_cast<unsigned long long>(gen()));
    return out;
}

std::string utc_now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return out;
}

// The client's environment name comes from the environment, as its destination does.
std::string environment_name() {
    const char* env = std::getenv("SENTRY_ENVIRONMENT");
    return env && *env ? env : "production";
}

}  // namespace

std::optional<json> ErrorReporter::capture_message(const std::string& message) const {
    if (!active()) return std::nullopt;
    return json{{"event_id", event_id()},       {"timestamp", utc_now()},
                {"message", message},           {"level", "error"},
                {"release", release_},          {"environment", environment_name()},
                {"platform", "native"}};
}

std::string ErrorReporter::ingest_url() const {
    if (!dsn_) return {};
    std::string url = dsn_->scheme + "://" + dsn_->host;
    if (!dsn_->port.empty()) url += ":" + dsn_->port;
    url += "/";
    if (!dsn_->path.empty()) url += dsn_->path + "/";
    // With path "base" and project "42" the URL ends in "/base/api/42/envelope/"; without a path
    // it ends in "/api/42/envelope/".
    return url + "api/" + dsn_->project_id + "/envelope/";
}

bool ErrorReporter::send(const json& event, const std::vector<Attachment>& attachments) const {
    if (!active()) return false;
    // The envelope header repeats the event's own id; a new one is used only if the event has
    // none.
    const std::string id = event.value("event_id", event_id());
    std::string body = json{{"event_id", id}, {"sent_at", utc_now()}}.dump() + "\n";
    std::string payload = event.dump();
    // Each item is a header line followed by its payload. The length is in bytes, so {"a":1}
    // counts 7, and an attachment may contain line breaks without ending early.
    body += json{{"type", "event"}, {"length", payload.size()}}.dump() + "\n" + payload + "\n";
    for (const auto& a : attachments) {
        body += json{{"type", "attachment"},
                     {"length", a.bytes.size()},
                     {"filename", a.filename},
                     {"attachment_type", a.type}}
                    .dump() +
                "\n";
        body += a.bytes + "\n";
    }
    http::Request req;
    req.method = "POST";
    req.url = ingest_url();
    std::string auth = "X-Sentry-Auth: Sentry sentry_version=7, sentry_client=" + release_ + ", sentry_key=" +
                       dsn_->public_key;
    if (!dsn_->secret_key.empty()) auth += ", sentry_secret=" + dsn_->secret_key;
    req.headers = {"Content-Type: application/x-sentry-envelope", auth};
    req.body = std::move(body);
    // on_terminate waits for this request too, so the limit also affects how long a failing
    // program lingers.
    req.timeout = std::chrono::milliseconds(10000);
    http::Response res = http::send(req);
    // Success needs both no transport error and a 2xx status.
    return res.error.empty() && res.status >= 200 && res.status <= 299;
}

bool ErrorReporter::report_message(const std::string& message, const std::string& level) const {
    auto event = capture_message(message);
    if (!event) return false;
    (*event)["level"] = level;
    return send(*event);
}

bool ErrorReporter::report_minidump(const std::filesystem::path& dump) const {
    auto event = capture_message("crash");
    if (!event) return false;
    // The text served only to obtain the common fields; the dump carries the content.
    event->erase("message");
    (*event)["level"] = "fatal";
    std::ifstream in(dump, std::ios::binary);
    std::stringstream bytes;
    // The dump is read into memory whole. If the file cannot be opened, the event still goes out
    // with an empty attachment.
    bytes << in.rdbuf();
    return send(*event, {{dump.filename().string(), "event.minidump", bytes.str()}});
}

namespace {

std::shared_ptr<ErrorReporter>& fatal_reporter() {
    static std::shared_ptr<ErrorReporter> reporter;
    return reporter;
}

[[noreturn]] void on_terminate() {
    std::string message = "std::terminate called";
    // terminate can also be called with no exception in flight, and then the default message
    // stands. Rethrowing is how the exception's type and text are recovered here.
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            message = "uncaught exception of an unknown type";
        }
    }
    if (auto& r = fatal_reporter()) r->report_message(message, "fatal");
    // A terminate handler must not return.
    std::abort();
}

}  // namespace

void capture_fatal_errors(std::shared_ptr<ErrorReporter> reporter) {
    if (!reporter || !reporter->active()) return;
    // Stored before the handler is installed, so the handler finds the reporter from its first
    // possible call.
    fatal_reporter() = std::move(reporter);
    std::set_terminate(on_terminate);
}

namespace {

class ErrorReportingService : public Service {
public:
    explicit ErrorReportingService(std::shared_ptr<ErrorReporter> r) : reporter_(std::move(r)) {}
    std::string name() const override { return "error-reporting"; }

private:
    std::shared_ptr<ErrorReporter> reporter_;
};

}  // namespace

std::unique_ptr<Service> make_error_reporting_service(std::shared_ptr<ErrorReporter> reporter) {
    return std::make_unique<ErrorReportingService>(std::move(reporter));
}

}  // namespace framework
