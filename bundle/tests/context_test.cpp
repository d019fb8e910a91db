/*
 * Checks the compiled-in configuration, the granted commands and the version check against fixed
 * expectations. The values are written out again here, so a change to the constants in context.cpp
 * or capability.cpp fails until it is repeated in this place. The icon test goes further and opens
 * the files that the build put beside the program.
 */
#include "bundle/context.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace bundle {
namespace {

TEST(Context, MainWindowAsConfigured) {
    auto c = build_app_context();
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "/");
    EXPECT_EQ(w.title, "Wexly");
    EXPECT_EQ(w.width, 1200);
    EXPECT_EQ(w.height, 800);
    EXPECT_EQ(w.min_width, 700);
    EXPECT_EQ(w.min_height, 500);
    EXPECT_TRUE(w.center);
    EXPECT_FALSE(w.visible);
    EXPECT_TRUE(w.drag_drop_enabled);
    EXPECT_EQ(w.title_bar_style, "Overlay");
    EXPECT_TRUE(w.hidden_title);
    EXPECT_EQ(c.package.identifier, "to.wexly.desktop");
    EXPECT_EQ(c.plugins["deep-link"]["desktop"]["schemes"], nlohmann::json::array({"to.wexly.desktop.oauth"}));
    EXPECT_EQ(c.plugins["updater"]["dialog"], false);
}

// Every icon the configuration lists is there beside the program; a PNG is as large as its folder says.
TEST(Context, ListedIconsExistBesideTheProgramAtTheirSizes) {
    auto c = build_app_context();
    ASSERT_FALSE(c.bundle.icons.empty());
    for (const auto& rel : c.bundle.icons) {
        std::filesystem::path file = std::filesystem::path(WEXLY_PROGRAM_DIR) / rel;
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
        // The scalable SVG has no pixel size to compare, so it only has to exist.
        if (file.extension() != ".png") continue;
        std::ifstream in(file, std::ios::binary);
        // Zeroed first, so a file that is too short fails the signature check below and does not
        // yield stray values.
        unsigned char head[24] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        ASSERT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG") << file;
        // PNG numbers are big-endian. The width is at byte 16 and the height at byte 20, after the
        // signature, chunk length and chunk type: 00 00 00 30 gives 48.
        auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
        // Two levels up from the file: "icons/hicolor/48x48/apps/wexly-desktop.png" gives "48x48".
        std::string folder = file.parent_path().parent_path().filename();
        EXPECT_EQ(folder, std::to_string(be32(16)) + "x" + std::to_string(be32(20))) << file;
    }
}

TEST(Capability, GrantsExactlyTheFrontEndsCommands) {
    auto cap = app_capability();
    EXPECT_EQ(cap.command_count(), 165u);
    // Five folders with three suffixes each; the separate per-command patterns are not in this
    // list.
    EXPECT_EQ(cap.fs_scope.size(), 15u);
    struct Case { const char* service; const char* command; bool allowed; };
    const Case cases[] = {
        {"sql", "load", true}, {"sql", "execute", true}, {"sql", "select", true}, {"sql", "close", true},
        {"window", "is_fullscreen", true}, {"event", "listen", true}, {"event", "unlisten", true},
        {"dialog", "save", true}, {"fs", "write_file", true},
        {"dialog", "confirm", false}, {"dialog", "ask", false}, {"clipboard-manager", "write_text", false},
        {"global-shortcut", "register", false}, {"window", "set_size", false}, {"window", "set_fullscreen", false},
        {"window", "create", false}, {"fs", "remove", false}, {"shell", "execute", false},
        {"error-reporting", "envelope", false}, {"app", "app_hide", false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(cap.check(k.service, k.command, "main", true).ok(), k.allowed) << k.service << "|" << k.command;
    // A granted command is still refused for another window label, and again when the last
    // argument is false, in line with local_pages_only.
    EXPECT_FALSE(cap.check("sql", "load", "second", true).ok());
    EXPECT_FALSE(cap.check("sql", "load", "main", false).ok());
}

TEST(Context, SemanticVersions) {
    struct Case { const char* text; bool ok; };
    const Case cases[] = {{"0.4.1", true}, {"1.0.0-beta.1+build.5", true}, {"1.0", false}, {"01.0.0", false},
                          {"v1.0.0", false}, {"", false}};
    for (const auto& k : cases) EXPECT_EQ(is_semver(k.text), k.ok) << k.text;
}

}  // namespace
}  // namespace bundle
