// The file-system service against a real folder tree: the scope holds for the path the system
// opens, not only for the text the page sent.

#include "framework/services/fs.hpp"
#include "framework/test_app.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace framework {
namespace {

namespace fs = std::filesystem;

struct Tree {
    fs::path root;
    fs::path data;     // the application's data folder
    fs::path outside;  // a file the page must not reach
    Tree() {
        std::string tmpl = (fs::temp_directory_path() / "wexly-fs-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        data = root / "data" / "test.app";
        fs::create_directories(data);
        outside = root / "secret.txt";
        std::ofstream(outside) << "secret";
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    }
    ~Tree() { fs::remove_all(root); }
};

std::unique_ptr<TestApp> fs_app() {
    Config c;
    c.package.identifier = "test.app";
    WindowConfig main;
    main.label = "main";
    main.visible = false;
    c.windows = {main};
    c.capability.windows = {"main"};
    c.capability.allow = {{"fs", {"read_file", "read_text_file", "write_file", "write", "read_dir", "mkdir", "exists"}}};
    c.capability.fs_scope = {{"$APPDATA"}, {"$APPDATA/**"}};
    for (const char* cmd : {"write", "write_file"}) c.capability.fs_command_scope[cmd] = {{"**"}};
    AppBuilder b;
    b.service(make_fs_service());
    return std::make_unique<TestApp>(std::move(b), std::move(c));
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FsService, RefusesPathsWhoseOpenWouldLeaveTheScope) {
    Tree tree;
    auto t = fs_app();
    // A NUL ends the path for the system while the scope would see the text after it.
    const std::string nul_read = tree.outside.string() + std::string(1, '\0') + "/../../data/test.app/x";
    const std::string nul_write = (tree.root / "planted.txt").string() + std::string(1, '\0') + "/../data/test.app/y";
    const std::string nul_dir = tree.root.string() + std::string(1, '\0') + "/data/test.app";
    fs::create_symlink(tree.outside, tree.data / "link.txt");
    fs::create_symlink(tree.root, tree.data / "up");

    struct Case { const char* cmd; json args; };
    const Case cases[] = {
        {"fs|read_file", {{"path", nul_read}}},
        {"fs|read_text_file", {{"path", nul_read}}},
        {"fs|write_file", {{"path", nul_write}, {"data", "eA=="}}},
        {"fs|write", {{"path", nul_write}, {"data", "eA=="}}},
        {"fs|read_dir", {{"path", nul_dir}}},
        {"fs|mkdir", {{"path", nul_dir + "/new"}}},
        {"fs|exists", {{"path", nul_read}}},
        {"fs|read_text_file", {{"path", (tree.data / "link.txt").string()}}},
        {"fs|write_file", {{"path", (tree.data / "link.txt").string()}, {"data", "eA=="}}},
        {"fs|read_text_file", {{"path", (tree.data / "up" / "secret.txt").string()}}},
        {"fs|read_dir", {{"path", (tree.data / "up").string()}}},
        {"fs|write_file", {{"path", (tree.data / "up" / "planted.txt").string()}, {"data", "eA=="}}},
    };
    for (const auto& k : cases) {
        auto r = t->call(k.cmd, k.args);
        ASSERT_TRUE(r.is_err()) << k.cmd << " " << k.args.dump() << " answered " << r.value().dump();
        EXPECT_EQ(r.error().rfind("forbidden path: ", 0), 0u) << r.error();
    }
    EXPECT_EQ(slurp(tree.outside), "secret");
    EXPECT_FALSE(fs::exists(tree.root / "planted.txt"));
}

TEST(FsService, ReadsAndWritesInsideTheScope) {
    Tree tree;
    auto t = fs_app();
    const auto note = (tree.data / "sub" / ".." / "note.txt").string();
    ASSERT_TRUE(t->call("fs|write_file", {{"path", note}, {"data", "aGk="}}).is_ok());
    ASSERT_TRUE(t->call("fs|write", {{"path", note}, {"data", "IQ=="}, {"append", true}}).is_ok());
    auto text = t->call("fs|read_text_file", {{"path", note}});
    ASSERT_TRUE(text.is_ok()) << text.error();
    EXPECT_EQ(text.value(), "hi!");
    // A link that stays inside the folder is fine.
    fs::create_symlink(tree.data / "note.txt", tree.data / "alias.txt");
    EXPECT_EQ(t->call("fs|read_text_file", {{"path", (tree.data / "alias.txt").string()}}).value(), "hi!");
    auto listed = t->call("fs|read_dir", {{"path", tree.data.string()}});
    ASSERT_TRUE(listed.is_ok()) << listed.error();
    EXPECT_EQ(listed.value().size(), 2u);
}

}  // namespace
}  // namespace framework
