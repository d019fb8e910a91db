#include "framework/services/error_reporting.hpp"

#include <algorithm>
#include <cctype>

namespace framework {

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
    if (pc != std::string_view::npos && hostport.find(']') == std::string_view::npos) {
        d.port = std::string(hostport.substr(pc + 1));
        hostport = hostport.substr(0, pc);
        if (d.port.empty() || !std::all_of(d.port.begin(), d.port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
    }
    d.host = std::string(hostport);
    if (d.host.empty()) return std::nullopt;
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    auto last = path.rfind('/');
    d.project_id = std::string(last == std::string_view::npos ? path : path.substr(last + 1));
    if (last != std::string_view::npos) d.path = std::string(path.substr(0, last));
    if (d.project_id.empty() || d.project_id.find_first_of("?#") != std::string::npos) return std::nullopt;
    return d;
}

ErrorReporter::ErrorReporter(std::string release, std::optional<std::string> dsn_text) : release_(std::move(release)) {
    if (dsn_text && !dsn_text->empty()) dsn_ = parse_dsn(*dsn_text);
}

std::optional<json> ErrorReporter::capture_message(const std::string& message) const {
    if (!active()) return std::nullopt;
    return json{{"message", message}, {"release", release_}, {"platform", "native"}};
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
