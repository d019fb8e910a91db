/*
 * Provides two services, one answering questions about the system and one ending or restarting the
 * application. Each returns a table from command name to handler, and all handlers are of the
 * AtOnce kind. The system answers are either fixed for Linux or read from uname and the
 * environment when the command runs, so nothing is cached.
 */
#include "framework/services/system.hpp"

#include <sys/utsname.h>

#include <clocale>
#include <cstdlib>

namespace framework {
namespace {

class OsService : public Service {
public:
    std::string name() const override { return "os"; }
    std::map<std::string, ServiceCommand> commands() override {
        // Wraps a function without arguments as a command, so the app and the invocation are
        // ignored and the function runs anew on each call.
        auto value = [](std::function<json()> fn) {
            return sync_command(CommandKind::AtOnce, [fn](App&, const Invocation&) { return Result::ok(fn()); });
        };
        return {
            {"arch", value([] { return json(machine()); })},
            {"exe_extension", value([] { return json(""); })},
            {"family", value([] { return json("unix"); })},
            {"os_type", value([] { return json("linux"); })},
            {"platform", value([] { return json("linux"); })},
            {"version", value([] { return json(release()); })},
            {"locale", value([] { return locale(); })},
        };
    }

private:
    static std::string machine() {
        utsname u{};
        // uname returns 0 on success; otherwise the caller gets "unknown" and no error.
        return uname(&u) == 0 ? u.machine : "unknown";
    }
    static std::string release() {
        utsname u{};
        return uname(&u) == 0 ? u.release : "unknown";
    }
    // BCP-47 form of the user's locale ("fr-FR"), or null.
    static json locale() {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            // Unset, empty, "C" and "POSIX" values name no language, so the search moves on to the
            // next variable.
            if (!v || !*v || std::string(v) == "C" || std::string(v) == "POSIX") continue;
            std::string s(v);
            // "fr_FR.UTF-8" is cut to "fr_FR" and then becomes "fr-FR"; without a dot the whole
            // value is kept.
            s = s.substr(0, s.find('.'));
            for (char& c : s)
                if (c == '_') c = '-';
            return s;
        }
        return nullptr;
    }
};

class ProcessService : public Service {
public:
    std::string name() const override { return "process"; }
    std::map<std::string, ServiceCommand> commands() override {
        return {
            {"exit", sync_command(CommandKind::AtOnce,
                                  [](App& app, const Invocation& inv) {
                                      // A call without a code exits with 0.
                                      int code = inv.args.value("code", 0);
                                      app.exit(code);
                                      return Result::ok();
                                  })},
            {"restart", sync_command(CommandKind::AtOnce,
                                     [](App& app, const Invocation&) {
                                         app.restart();
                                         return Result::ok();
                                     })},
        };
    }
};

}  // namespace

std::unique_ptr<Service> make_os_service() { return std::make_unique<OsService>(); }
std::unique_ptr<Service> make_process_service() { return std::make_unique<ProcessService>(); }

}  // namespace framework
