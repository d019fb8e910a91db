/*
 * Starts a separate probe program with a chosen environment, lets it crash, throw or exit, and
 * inspects what remains: its exit status, the child ids it printed, the dump files in a temporary
 * folder and the reports that reached a loopback HTTP server. The crashes happen in a spawned
 * process so that the test process survives them. The probe learns of the server and the folder
 * through SENTRY_DSN and TMPDIR, so both must exist before run_probe. The last test needs no probe
 * and calls ErrorReporter directly.
 */
#include "framework/services/error_reporting.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace framework {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A loopback destination that keeps every report it receives.
class Receiver {
public:
    Receiver() {
        server_.Post("/api/42/envelope/", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's own threads while the test thread reads the list, so
            // both sides take the mutex.
            std::lock_guard lock(mutex_);
            reports_.push_back({req.body, req.get_header_value("X-Sentry-Auth")});
            res.status = 200;
        });
        // Binding comes before the thread starts, so the port is known for dsn(). The system picks
        // a free one, which keeps parallel runs apart. The constructor then waits until the server
        // runs, so a report sent right afterwards finds it listening.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(5ms);
    }
    ~Receiver() {
        // stop() makes listen_after_bind return; without it the join would wait forever, and a
        // thread still joinable at destruction would end the test process.
        server_.stop();
        thread_.join();
    }
    // The key comes back in the X-Sentry-Auth header and the project number 42 in the path that
    // the server answers, /api/42/envelope/.
    std::string dsn() const { return "http://probe-key@127.0.0.1:" + std::to_string(port_) + "/42"; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    struct Report {
        std::string body, auth;
    };
    std::vector<Report> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    // Waits (bounded) until `count` reports came in.
    std::vector<Report> wait_for(std::size_t count) {
        // At most 300 waits of 50 ms, about 15 seconds. On timeout it returns what has arrived, so
        // callers must check the size before indexing.
        for (int i = 0; i < 300 && reports().size() < count; ++i) std::this_thread::sleep_for(50ms);
        return reports();
    }

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::vector<Report> reports_;
    int port_ = 0;
    std::thread thread_;
};

struct ProbeRun {
    int status = 0;
    std::string output;
};

// Runs the probe with `env` added to this process's environment and waits for it.
ProbeRun run_probe(const std::vector<std::string>& env, const std::vector<std::string>& args = {}) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        // Inherited values are dropped so that a run without SENTRY_DSN really has none, and so
        // that the entries added below do not become duplicates.
        if (v.rfind("SENTRY_DSN=", 0) == 0 || v.rfind("TMPDIR=", 0) == 0) continue;
        envs.push_back(v);
    }
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> envp, argv;
    // The pointers refer into the strings of `envs`, and below into those of `all`; neither vector
    // may change until posix_spawn has returned. Both pointer arrays must end with a null.
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = WEXLY_CRASH_PROBE;
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and the companion inherits it
    // in turn.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the read below would not see the end of the
    // pipe if the probe ended without printing a line.
    close(out[1]);
    ProbeRun run;
    // Read the first line only: the companion keeps the pipe open while it runs.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') run.output += c;
    close(out[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

// A process counts as gone when its stat file is missing or its state is Z, since an ended process
// stays listed until its parent collects it. The state letter stands two places after the last
// ')', as in "12 (name) Z 1".
bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

fs::path temp_dir() {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which then holds
    // the real path. The caller removes the folder.
    std::string pattern = (fs::temp_directory_path() / "wexly-crash-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Returns the tool's text for a dump, or an empty string when it cannot be started, in which case
// the search for the crash reason fails the test.
std::string stackwalk(const fs::path& dump) {
    std::string cmd = std::string(WEXLY_MINIDUMP_STACKWALK) + " '" + dump.string() + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(CrashReporter, CrashIsDumpedOutOfProcessAndReportedWithTheRelease) {
    struct Case { const char* action; int signal; const char* reason; };
    const Case cases[] = {{"segv", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"}};
    for (const auto& k : cases) {
        // A receiver and folder for each case, so that the counts of dumps and reports belong to
        // that crash alone.
        Receiver receiver;
        fs::path tmp = temp_dir();
        ProbeRun run = run_probe({"SENTRY_DSN=" + receiver.dsn(), "TMPDIR=" + tmp.string(),
                                  std::string("WEXLY_PROBE_ACTION=") + k.action});
        ASSERT_TRUE(WIFSIGNALED(run.status)) << k.action << " " << run.output;
        EXPECT_EQ(WTERMSIG(run.status), k.signal) << k.action;
        // Exactly one companion ran next to the program, and it ends once the program is gone.
        ASSERT_EQ(run.output.rfind("children=", 0), 0u) << run.output;
        // Skips the nine characters of "children=", so "children=4711" leaves "4711". A comma in
        // the rest would mean more than one child.
        std::string children = run.output.substr(9);
        ASSERT_FALSE(children.empty()) << k.action;
        EXPECT_EQ(children.find(','), std::string::npos) << children;
        pid_t companion = std::stoi(children);
        // The companion is a child of the probe, not of this process, so waitpid cannot be used
        // and its end is polled for up to 5 seconds. Looking for dumps only after that means they
        // are no longer being written.
        for (int i = 0; i < 200 && !gone(companion); ++i) std::this_thread::sleep_for(25ms);
        EXPECT_TRUE(gone(companion)) << k.action;

        std::vector<fs::path> dumps;
        for (const auto& e : fs::directory_iterator(tmp / "Crashes"))
            if (e.path().extension() == ".dmp") dumps.push_back(e.path());
        ASSERT_EQ(dumps.size(), 1u) << k.action;
        EXPECT_NE(stackwalk(dumps[0]).find(std::string("Crash reason:  ") + k.reason), std::string::npos) << k.action;

        auto reports = receiver.wait_for(1);
        ASSERT_GE(reports.size(), 1u) << k.action;
        // More than one report is tolerated; the last one received is taken as the one that must
        // carry the dump.
        const auto& crash = reports.back();
        EXPECT_NE(crash.body.find("\"release\":\"wexly-desktop@0.4.1\""), std::string::npos);
        EXPECT_NE(crash.body.find("event.minidump"), std::string::npos);
        EXPECT_NE(crash.auth.find("sentry_key=probe-key"), std::string::npos);
        fs::remove_all(tmp);
    }
}

TEST(CrashReporter, UncaughtExceptionSendsOneFatalReport) {
    Receiver receiver;
    fs::path tmp = temp_dir();
    ProbeRun run = run_probe({"SENTRY_DSN=" + receiver.dsn(), "TMPDIR=" + tmp.string(), "WEXLY_PROBE_ACTION=throw"});
    EXPECT_TRUE(WIFSIGNALED(run.status));
    // One report is enough to pass, so a missing second one costs the full wait but does not fail
    // the test. The order matters: the message has to be first.
    auto reports = receiver.wait_for(2);  // the fatal message, then the dump of the abort
    ASSERT_GE(reports.size(), 1u);
    EXPECT_NE(reports[0].body.find("uncaught exception: probe failure"), std::string::npos) << reports[0].body;
    EXPECT_NE(reports[0].body.find("\"level\":\"fatal\""), std::string::npos);
    EXPECT_NE(reports[0].body.find("wexly-desktop@0.4.1"), std::string::npos);
    fs::remove_all(tmp);
}

TEST(CrashReporter, WithoutDestinationNothingStartsAndTheArgumentHasNoEffect) {
    fs::path tmp = temp_dir();
    // The variable is absent, empty, or present but not a usable address; in all three cases the
    // reporter must stay inactive.
    for (auto env : {std::vector<std::string>{}, std::vector<std::string>{"SENTRY_DSN="},
                     std::vector<std::string>{"SENTRY_DSN=not a destination"}}) {
        env.push_back("TMPDIR=" + tmp.string());
        // The probe hands its arguments to start_crash_reporter only when the reporter is active,
        // so this one must change nothing: a normal exit and an empty child list.
        ProbeRun run = run_probe(env, {"--crash-reporter-server=3"});
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 0);
        EXPECT_EQ(run.output, "children=");
    }
    EXPECT_FALSE(fs::exists(tmp / "Crashes"));
    fs::remove_all(tmp);
}

TEST(ErrorReporter, ActiveClientSendsReportsToTheIngestAddress) {
    Receiver receiver;
    ErrorReporter active("wexly-desktop@0.4.1", receiver.dsn());
    EXPECT_EQ(active.ingest_url(), receiver.origin() + "/api/42/envelope/");
    ASSERT_TRUE(active.report_message("something broke"));
    // Read without waiting, so this also requires that report_message returns only after the
    // server has taken the report.
    auto reports = receiver.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].body.find("something broke"), std::string::npos);
    EXPECT_NE(reports[0].body.find("\"release\":\"wexly-desktop@0.4.1\""), std::string::npos);

    ErrorReporter inactive("wexly-desktop@0.4.1", std::nullopt);
    // Without a destination the call returns false, and the unchanged count shows that nothing was
    // sent.
    EXPECT_FALSE(inactive.report_message("dropped"));
    EXPECT_EQ(receiver.reports().size(), 1u);
}

}  // namespace
}  // namespace framework
