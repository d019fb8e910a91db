/*
 * Checks the permission rules as plain functions, without an application or a loop. A call must
 * first pass the capability, which looks at service, command, window and whether the page is
 * local; a file path must then fit a scope pattern or a grant. sample() supplies the capability
 * for both the command and the file tests, while the pattern test works on literal strings.
 */
#include "framework/capability.hpp"
#include "framework/services/fs.hpp"

#include <gtest/gtest.h>

namespace framework {
namespace {

Capability sample() {
    Capability c;
    c.windows = {"main"};
    c.allow = {{"sql", {"load"}}, {"fs", {"read_file", "write_file"}}};
    for (const char* dir : {"$APPDATA", "$APPCONFIG"})
        for (const char* suffix : {"", "/**"}) c.fs_scope.push_back({std::string(dir) + suffix});
    c.fs_command_scope["write_file"] = {{"**"}};
    return c;
}

TEST(Capability, AllowsOnlyListedCommandsFromLocalPagesOfListedWindows) {
    struct Case { const char* service; const char* command; const char* window; bool local; bool allowed; };
    // The first row is the allowed one and the others each depart from it, by command, window,
    // origin or service. The last shows that service names are compared with case.
    const Case cases[] = {
        {"sql", "load", "main", true, true},
        {"sql", "execute", "main", true, false},
        {"sql", "load", "other", true, false},
        {"sql", "load", "main", false, false},
        {"clipboard-manager", "read_text", "main", true, false},
        {"SQL", "load", "main", true, false},
    };
    Capability c = sample();
    for (const auto& k : cases) {
        auto st = c.check(k.service, k.command, k.window, k.local);
        EXPECT_EQ(st.ok(), k.allowed) << k.service << "|" << k.command << " on " << k.window;
        if (!st.ok()) EXPECT_NE(st.error.find(std::string(k.service) + "|" + k.command), std::string::npos);
    }
}

TEST(Capability, ScopePatterns) {
    struct Case { const char* pattern; const char* path; bool matches; };
    const Case cases[] = {
        {"**", "/etc/passwd", true},
        {"/data/app/**", "/data/app", true},
        {"/data/app/**", "/data/app/a/b.txt", true},
        {"/data/app/**", "/data/application", false},
        {"/data/app/*", "/data/app/a", true},
        {"/data/app/*", "/data/app/a/b", false},
        {"/data/app", "/data/app", true},
        {"/data/app", "/data/app/x", false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(scope_matches(k.pattern, normalize_absolute(k.path)), k.matches) << k.pattern << " ~ " << k.path;
}

TEST(FsScope, WritesOutsideAppDirsNeedASaveDialogGrant) {
    Capability c = sample();
    AppDirs dirs;
    dirs.data = "/home/u/.local/share/to.wexly.desktop";
    dirs.config = "/home/u/.config/to.wexly.desktop";
    FsGrants grants;
    const std::string outside = "/home/u/Documents/note.pdf";

    EXPECT_FALSE(check_fs_scope(c, dirs, grants, "write_file", outside).ok());
    grants.grant(outside);
    EXPECT_TRUE(check_fs_scope(c, dirs, grants, "write_file", outside).ok());
    // The grant of this very path opens it for writing alone, and the next check shows that it
    // does not extend to a neighbour in the same folder.
    EXPECT_FALSE(check_fs_scope(c, dirs, grants, "read_file", outside).ok()) << "reads keep the app dirs";
    EXPECT_FALSE(check_fs_scope(c, dirs, grants, "write_file", "/home/u/Documents/other.pdf").ok());

    EXPECT_TRUE(check_fs_scope(c, dirs, grants, "read_file", dirs.data / "wexly-local.db").ok());
    // The text begins with the data directory, so a plain prefix test would let it through. Three
    // steps up lead from /home/u/.local/share/to.wexly.desktop to /home/u, which makes the path
    // /home/u/.ssh/id_rsa, outside the scope.
    EXPECT_FALSE(check_fs_scope(c, dirs, grants, "read_file", dirs.data.string() + "/../../../.ssh/id_rsa").ok());
    EXPECT_FALSE(check_fs_scope(c, dirs, grants, "read_file", "relative/path").ok());
}

}  // namespace
}  // namespace framework
