#pragma once
// The error-reporting client. It is active only when its destination (a DSN) is valid; the inactive
// client drops every report.

#include "framework/app.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // The address reports are sent to: the destination's envelope ingest address.
    std::string ingest_url() const;
    // Sends a report, with files attached, to the destination; waits for the answer. Answers false
    // for an inactive client or when the destination did not take it.
    struct Attachment {
        std::string filename;
        std::string type;  // "event.minidump", "event.attachment"
        std::string bytes;
    };
    bool send(const json& event, const std::vector<Attachment>& attachments = {}) const;
    // A message report with its level ("error", "fatal" …), sent at once.
    bool report_message(const std::string& message, const std::string& level = "error") const;
    // A crash report carrying the dump written by the crash reporter.
    bool report_minidump(const std::filesystem::path& dump) const;

private:
    std::string release_;
    std::optional<Dsn> dsn_;
};

std::unique_ptr<Service> make_error_reporting_service(std::shared_ptr<ErrorReporter> reporter);

// For an active client: an uncaught exception or a call of std::terminate sends one fatal report
// before the process aborts (the crash reporter, when it runs, then writes the dump).
void capture_fatal_errors(std::shared_ptr<ErrorReporter> reporter);

// The crash reporter: a companion process, this same program started with
// "--crash-reporter-server=<descriptor of the report channel>", that writes a dump of this process
// when it crashes, into "Crashes" under the temporary directory, and hands the dump to the reporter.
inline constexpr std::string_view kCrashReporterArgument = "--crash-reporter-server";
std::filesystem::path crash_dump_folder();
// When an argument begins with kCrashReporterArgument this process is the companion of another
// one: it serves until that one is gone and exits with code 0 (never returns). Otherwise starts the
// companion and connects to it; false when that failed (the program goes on without it).
bool start_crash_reporter(int argc, char** argv, std::shared_ptr<ErrorReporter> reporter);

}  // namespace framework
