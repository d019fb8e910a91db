#pragma once
// The error-reporting client. It is active only when its destination (a DSN) is valid; the inactive
// client drops every report.

#include "framework/app.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace framework {

struct Dsn {
    std::string scheme;      // "http" or "https"
    std::string public_key;
    std::string secret_key;  // may be empty
    std::string host;
    std::string port;        // may be empty
    std::string path;        // the path before the project id, may be empty
    std::string project_id;
};

// Parses "<scheme>://<public key>[:<secret>]@<host>[:<port>]/[<path>/]<project id>"; nothing when invalid.
std::optional<Dsn> parse_dsn(std::string_view text);

class ErrorReporter {
public:
    // `dsn_text` is the destination as configured (the SENTRY_DSN value), or nothing.
    ErrorReporter(std::string release, std::optional<std::string> dsn_text);

    bool active() const { return dsn_.has_value(); }
    const std::string& release() const { return release_; }
    const std::optional<Dsn>& dsn() const { return dsn_; }
    // Builds the report for a message; an inactive client returns nothing (the report is dropped).
    std::optional<json> capture_message(const std::string& message) const;

private:
    std::string release_;
    std::optional<Dsn> dsn_;
};

std::unique_ptr<Service> make_error_reporting_service(std::shared_ptr<ErrorReporter> reporter);

}  // namespace framework
