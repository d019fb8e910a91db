// The out-of-process crash reporter on Breakpad: the program's handler asks the companion process
// over the report channel to write a dump of it; the companion hands the dump to the reporter.

#include "framework/process.hpp"
#include "framework/services/error_reporting.hpp"

#include "client/linux/crash_generation/client_info.h"
#include "client/linux/crash_generation/crash_generation_server.h"
#include "client/linux/handler/exception_handler.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace framework {
namespace {

void on_dump_written(void* context, const google_breakpad::ClientInfo*, const std::string* path) {
    if (!path) return;
    static_cast<ErrorReporter*>(context)->report_minidump(*path);
}

[[noreturn]] void serve(int channel, const std::shared_ptr<ErrorReporter>& reporter) {
    const pid_t parent = getppid();
    std::error_code ec;
    std::filesystem::create_directories(crash_dump_folder(), ec);
    const std::string folder = crash_dump_folder().string();
    {
        google_breakpad::CrashGenerationServer server(channel, on_dump_written, reporter.get(), nullptr, nullptr, true,
                                                      &folder);
        if (server.Start()) {
            // Serve until the program we report for is gone (crashed or ended).
            while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            server.Stop();
        }
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

std::filesystem::path crash_dump_folder() { return std::filesystem::temp_directory_path() / "Crashes"; }

bool start_crash_reporter(int argc, char** argv, std::shared_ptr<ErrorReporter> reporter) {
    if (!reporter || !reporter->active()) return false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.substr(0, kCrashReporterArgument.size()) != kCrashReporterArgument) continue;
        auto eq = arg.find('=');
        int channel = -1;
        if (eq != std::string_view::npos) {
            try {
                channel = std::stoi(std::string(arg.substr(eq + 1)));
            } catch (...) {
                channel = -1;
            }
        }
        if (channel < 0 || fcntl(channel, F_GETFD) < 0) std::_Exit(0);  // nothing to serve
        serve(channel, reporter);
    }

    int server_fd = -1, client_fd = -1;
    if (!google_breakpad::CrashGenerationServer::CreateReportChannel(&server_fd, &client_fd)) return false;
    fcntl(client_fd, F_SETFD, FD_CLOEXEC);
    // Tells the parent whether the companion's exec failed (a close without data means it started).
    int status_pipe[2];
    if (pipe2(status_pipe, O_CLOEXEC) != 0) {
        close(server_fd);
        close(client_fd);
        return false;
    }
    const std::string program = program_path().string();
    std::string channel_arg = std::string(kCrashReporterArgument) + "=" + std::to_string(server_fd);
    std::string argv0 = argc > 0 ? argv[0] : program;
    pid_t pid = fork();
    if (pid == 0) {
        close(status_pipe[0]);
        close(client_fd);
        fcntl(server_fd, F_SETFD, 0);  // the report channel stays open across exec
        char* args[] = {argv0.data(), channel_arg.data(), nullptr};
        execv(program.c_str(), args);
        int err = errno;
        (void)!write(status_pipe[1], &err, sizeof err);
        _exit(127);
    }
    close(status_pipe[1]);
    close(server_fd);
    bool started = pid > 0;
    if (started) {
        int err = 0;
        ssize_t n;
        do n = read(status_pipe[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        if (n > 0) {
            started = false;
            waitpid(pid, nullptr, 0);
        }
    }
    close(status_pipe[0]);
    if (!started) {
        close(client_fd);
        return false;
    }
    // The companion is not our ancestor: allow it to read this process's memory for the dump.
    prctl(PR_SET_PTRACER, pid, 0, 0, 0);
    std::error_code ec;
    std::filesystem::create_directories(crash_dump_folder(), ec);
    static auto* handler = new google_breakpad::ExceptionHandler(
        google_breakpad::MinidumpDescriptor(crash_dump_folder().string()), nullptr, nullptr, nullptr, true, client_fd);
    (void)handler;
    return true;
}

}  // namespace framework
