/*
 * Drives the import of dropped paths against real files in a temporary folder and compares the
 * JSON payload and the stderr lines it produces. Most tests go through run_import, which listens
 * for the event, runs the import on the calling thread and hands back both results, so they can
 * check at once. The tests for opened files and for drag events use an app with its window and a
 * DroppedWaiter instead, because there the import runs on another thread. A few tests call the
 * format, UTF-8 and JSON helpers directly.
 */
#include "file_import/file_import.hpp"
#include "temp_dir.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <set>

namespace shell {
namespace {

namespace fs = std::filesystem;
using framework::json;
using framework::WindowEvent;
using framework::WindowEventKind;

struct TempDir : testing::TempDir {
    // Missing parent folders are made first, so "drop/sub/b.txt" needs no earlier dir() call. The
    // stream is a temporary and closes at the end of its statement, which means the bytes are on
    // file before the path is returned. Binary mode keeps them unchanged.
    fs::path file(const std::string& rel, const std::string& content = "x") const {
        fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    fs::path dir(const std::string& rel) const {
        fs::create_directories(root / rel);
        return root / rel;
    }
};

// Runs one import on the calling thread; gives the payloads sent and the stderr lines.
struct Import {
    std::vector<json> events;
    std::string err;
    // Flattens the files of every event received, whereas files() looks at the first event alone.
    // A test that must rule out a second event checks events.size() itself.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            for (const auto& f : e["files"]) out.push_back(f["name"]);
        return out;
    }
    // With no event this is an empty array, so size() gives 0 instead of reading the front of an
    // empty vector.
    json files() const { return events.empty() ? json::array() : events.front()["files"]; }
};

Import run_import(const std::vector<fs::path>& paths) {
    auto t = testing::make_shell_app(false);
    Import r;
    // The listener has to be in place before the import starts, and it writes into r by reference.
    // That works because the import is finished when import_dropped_paths returns.
    t->app->listen(EVENT_FILES_DROPPED, [&](const json& p) { r.events.push_back(p); });
    ::testing::internal::CaptureStderr();
    // Only this call sits between the start and end of the capture, so err holds nothing written
    // while the app was built.
    import_dropped_paths(*t->app, paths);
    r.err = ::testing::internal::GetCapturedStderr();
    return r;
}

// The names in a folder, in the order the file system lists them.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    return out;
}

TEST(FileImport, WalksAFolderSkippingHiddenAndBuildFolders) {
    TempDir d;
    d.file("drop/a.md", "# A");
    d.file("drop/.hidden.md", "# H");
    d.file("drop/node_modules/x.md", "# X");
    d.file("drop/sub/b.txt", "bee");
    d.file("drop/dist/c.md");
    d.file("drop/target/c.md");
    d.file("drop/__pycache__/c.md");
    d.file("drop/.git/HEAD.md");
    auto r = run_import({d.root / "drop"});
    // The order of a directory listing is unspecified, so the expected names are built from the
    // same listing the walk would see. The entry "sub" stands for the one file inside it, b.txt.
    std::vector<std::string> expected;
    for (const auto& name : listing(d.root / "drop")) {
        if (name == "a.md") expected.push_back("a.md");
        if (name == "sub") expected.push_back("b.txt");
    }
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.names(), expected);
    EXPECT_EQ(r.err, "");
    // Picks the entry for a.md wherever the listing put it: index 0 if it came first, otherwise 1,
    // after b.txt.
    json a = r.files()[expected[0] == "a.md" ? 0 : 1];
    EXPECT_EQ(a, (json{{"path", (d.root / "drop/a.md").string()},
                       {"name", "a.md"},
                       {"content", "# A"},
                       {"size", 3},
                       {"format", "md"}}));
}

TEST(FileImport, PayloadTextsAreTheFilesWrittenAsJson) {
    // Holds the 32 control characters 0x00 to 0x1f. They are appended one at a time because a
    // string literal would end at the zero byte.
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
    std::vector<DroppedFile> files = {
        {"/h/a \"quoted\" \\ back.md", "a \"quoted\" \\ back.md", "line\nnext\ttab \"q\" \\ " + controls + "\x7f", 42, "md"},
        {"/h/\xc3\xa9t\xc3\xa9 \xe2\x80\xa8.txt", "\xc3\xa9t\xc3\xa9 \xe2\x80\xa8.txt", "\xf0\x9f\x93\x9d", 4, "txt"},
        {"/h/p.png", "p.png", std::nullopt, 3, "binary"},
        {"/h/empty.json", "empty.json", "", 0, "json"},
    };
    const framework::JsonList list{"files", dropped_file_texts(files)};
    ASSERT_EQ(list.items.size(), files.size());
    // Compares the ready-made text of each file with the dump of its JSON object, so escaping, key
    // order and spacing must agree exactly. An absent content and an empty one are separate cases:
    // the first must give null, the second "".
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(list.items[i], to_json(files[i]).dump()) << i;
    EXPECT_EQ(list.value(), dropped_files_payload(files));
}

TEST(FileImport, FormatsByExtension) {
    struct Case { const char* name; const char* format; };
    const Case cases[] = {
        {"a.md", "md"},        {"B.MD", "md"},     {"c.markdown", "md"}, {"d.wexly", "md"}, {"e.Txt", "txt"},
        {"f.JSON", "json"},    {"g.png", "binary"}, {"noext", "binary"}, {"h.", "binary"}, {"i.md.png", "binary"},
        {"j.tar.json", "json"}, {"k.\xff", "binary"}, {"l.MARKDOWN", "md"},
    };
    // The part after the last dot decides, without regard to case: "i.md.png" is binary while
    // "j.tar.json" is json. No dot, nothing after the dot, or a byte that is not valid UTF-8 all
    // give binary.
    for (const auto& k : cases) EXPECT_EQ(import_format(k.name), k.format) << k.name;
}

TEST(FileImport, BinaryEntriesCarryTheirSizeAndNoContent) {
    TempDir d;
    std::string png = "\x89PNG\r\n\x1a\n";
    // Eight signature bytes plus 100 zero bytes make the size of 108 expected below.
    png += std::string(100, '\0');
    auto pic = d.file("pic.PNG", png);
    auto big = d.file("huge.bin");
    fs::resize_file(big, 3 * 1024 * 1024);  // no size limit for files that are not read
    auto upper = d.file("NOTES.MD", "caps");
    auto data = d.file("Data.JSON", "{}");
    auto r = run_import({pic, big, upper, data});
    // Entries come in the order of the paths given. Names keep their case although the format is
    // lower case. The paths are pasted into the JSON unescaped, so the temporary folder's path
    // must not contain quotes or backslashes.
    EXPECT_EQ(r.files(), json::parse(R"([
        {"path": ")" + pic.string() + R"(", "name": "pic.PNG", "content": null, "size": 108, "format": "binary"},
        {"path": ")" + big.string() + R"(", "name": "huge.bin", "content": null, "size": 3145728, "format": "binary"},
        {"path": ")" + upper.string() + R"(", "name": "NOTES.MD", "content": "caps", "size": 4, "format": "md"},
        {"path": ")" + data.string() + R"(", "name": "Data.JSON", "content": "{}", "size": 2, "format": "json"}
    ])"));
}

TEST(FileImport, TextFilesAreCappedAtTwoMebibytes) {
    TempDir d;
    // 2 * 1024 * 1024 is 2097152, and a file of exactly that size is still imported. One byte more
    // is skipped with a line on stderr.
    auto exact = d.file("exact.txt", std::string(2097152, 'a'));
    auto over = d.file("over.txt", std::string(2097153, 'a'));
    auto r = run_import({exact, over});
    EXPECT_EQ(r.names(), std::vector<std::string>{"exact.txt"});
    EXPECT_EQ(r.files()[0]["content"].get<std::string>().size(), 2097152u);
    EXPECT_EQ(r.err, "[file_drop] skipping " + over.string() + " (2097153 bytes > 2097152 cap)\n");
}

TEST(FileImport, InvalidUtf8ContentIsLeftOutAndNamesAreReplaced) {
    TempDir d;
    // 0xc3 opens a two-byte sequence, but 0x28 is a plain "(" and cannot continue it. Bad content
    // drops the whole file, unlike a bad name, which is repaired.
    auto bad = d.file("bad.md", "ok \xc3\x28 no");
    auto odd = d.file("odd\xff\xfe.md", "fine");
    auto r = run_import({bad, odd});
    EXPECT_EQ(r.err, "[file_drop] read failed for " + bad.string() + ": stream did not contain valid UTF-8\n");
    ASSERT_EQ(r.files().size(), 1u);
    EXPECT_EQ(r.files()[0]["name"], "odd\xEF\xBF\xBD\xEF\xBF\xBD.md");
    EXPECT_EQ(r.files()[0]["path"], (d.root / "odd").string() + "\xEF\xBF\xBD\xEF\xBF\xBD.md");
    // The content arrives although the name was changed for the payload, so the file must be
    // opened by its original path and not by the repaired text.
    EXPECT_EQ(r.files()[0]["content"], "fine");
}

TEST(FileImport, Utf8LossyReplacesEachInvalidSequence) {
    // The literal is split because "\xffb" would be read as one longer hex escape.
    EXPECT_EQ(utf8_lossy("a\xff" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8_lossy("\xe2\x82"), "\xEF\xBF\xBD");              // truncated sequence: one replacement
    EXPECT_EQ(utf8_lossy("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(utf8_lossy("\xc0\xaf"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_EQ(utf8_lossy("\xe2\x82\xac\xf0\x9f\x98\x80"), "\xe2\x82\xac\xf0\x9f\x98\x80");
}

TEST(FileImport, StopsAtFiveHundredEntries) {
    TempDir d;
    std::vector<fs::path> paths;
    // The 600 paths are passed one by one, so their order is fixed and the cut falls exactly
    // between n499 and n500.
    for (int i = 0; i < 600; ++i) paths.push_back(d.file("many/n" + std::to_string(i) + ".md", "x"));
    auto r = run_import(paths);
    ASSERT_EQ(r.files().size(), 500u);
    EXPECT_EQ(r.files()[0]["name"], "n0.md");
    EXPECT_EQ(r.files()[499]["name"], "n499.md");
    // The limit covers the whole drop, not each path. The folder alone uses up all 500 places, so
    // the file dropped after it is never reached.
    auto folder = run_import({d.root / "many", d.file("after.md")});
    EXPECT_EQ(folder.files().size(), 500u);
    for (const auto& f : folder.files()) EXPECT_NE(f["name"], "after.md");
}

TEST(FileImport, NothingImportableSendsNoEvent) {
    TempDir d;
    // Each folder holds a file that would be importable elsewhere, so an empty result can only
    // come from the folder's own name.
    d.file("dist/x.md");
    d.file(".git/y.md");
    d.file("node_modules/z.md");
    auto r = run_import({d.file(".a.md"), d.file(".b.txt")});
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.err, "[file_drop] nothing importable in drop payload\n");
    // The dropped folders themselves are skipped by name, before anything is read.
    auto folders = run_import({d.root / "dist", d.root / ".git", d.root / "node_modules"});
    EXPECT_EQ(folders.err, "[file_drop] nothing importable in drop payload\n");
}

TEST(FileImport, LinksSocketsAndPipesAreNeitherFollowedNorSent) {
    TempDir d;
    // The target is an ordinary importable file, so following any of the links would add a name to
    // the result.
    auto real = d.file("real/a.md", "a");
    fs::create_symlink(real, d.root / "link.md");
    fs::create_directories(d.root / "box");
    fs::create_symlink(real, d.root / "box/link.md");
    fs::create_directory_symlink(d.root / "real", d.root / "box/linkdir");
    // Opening a pipe for reading blocks until something opens it for writing, so an import that
    // did not check the file type first would hang here.
    ASSERT_EQ(mkfifo((d.root / "box/pipe.md").c_str(), 0600), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sp = (d.root / "box/sock.md").string();
    // At most size - 1 bytes are copied into a zeroed struct, which keeps the path terminated.
    std::strncpy(addr.sun_path, sp.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    d.file("box/plain.md", "p");
    auto r = run_import({d.root / "box", d.root / "link.md", d.root / "box/linkdir"});
    close(sock);
    EXPECT_EQ(r.names(), std::vector<std::string>{"plain.md"});
    EXPECT_EQ(r.err, "");
}

TEST(FileImport, UnreadablePathsGetTheirLineAndTheImportGoesOn) {
    TempDir d;
    auto missing = d.root / "gone.md";
    auto ok = d.file("ok.md", "ok");
    auto r = run_import({missing, ok});
    EXPECT_EQ(r.err, "[file_drop] stat failed for " + missing.string() + ": No such file or directory\n");
    EXPECT_EQ(r.names(), std::vector<std::string>{"ok.md"});
    if (geteuid() == 0) return;  // permissions do not stop the superuser
    auto locked = d.dir("locked");
    d.file("locked/x.md");
    auto secret = d.file("secret.md", "s");
    // Both paths can still be examined after this, so the failure moves to the next step: listing
    // for the folder, reading for the file. That is why the two expected lines name different
    // operations.
    fs::permissions(locked, fs::perms::none);
    fs::permissions(secret, fs::perms::none);
    auto denied = run_import({locked, secret, ok});
    EXPECT_EQ(denied.err, "[file_drop] read_dir failed for " + locked.string() + ": Permission denied\n" +
                              "[file_drop] read failed for " + secret.string() + ": Permission denied\n");
    EXPECT_EQ(denied.names(), std::vector<std::string>{"ok.md"});
}

// Waits for the first "files://dropped" of an app.
struct DroppedWaiter {
    std::mutex m;
    std::condition_variable cv;
    std::vector<json> payloads;
    // The listener keeps a pointer to this object, so the waiter must stay alive while the app may
    // still send the event. The lock is needed because the event can come from the import's thread
    // while the test thread waits.
    explicit DroppedWaiter(framework::App& app) {
        app.listen(EVENT_FILES_DROPPED, [this](const json& p) {
            std::lock_guard lock(m);
            payloads.push_back(p);
            cv.notify_all();
        });
    }
    json wait() {
        // The predicate covers an event that arrived before the wait began. After ten seconds
        // without one the result is a JSON null, which the callers catch with is_object().
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return !payloads.empty(); })) return nullptr;
        return payloads.front();
    }
};

TEST(HandleOpenedFiles, ShowsAndFocusesThenImportsOnItsOwnThread) {
    TempDir d;
    auto a = d.file("a.md", "a"), b = d.file("b.txt", "b");
    auto t = testing::make_shell_app();
    // Forgets the steps recorded during setup, so the final check sees only those made by
    // handle_opened_files.
    t->on_main([&] { return t->window()->operations.clear(), 0; });
    DroppedWaiter waiter(*t->app);
    t->on_main([&] { return handle_opened_files(*t->app, {a, b}), 0; });
    json payload = waiter.wait();
    ASSERT_TRUE(payload.is_object());
    EXPECT_EQ(payload["files"].size(), 2u);
    EXPECT_EQ(t->on_main([&] { return t->window()->operations; }), (std::vector<std::string>{"show", "set_focus"}));
}

TEST(FileDropHandler, SetupInstallsItDragEventsThenTheImport) {
    TempDir d;
    auto note = d.file("note.md", "# n");
    auto t = testing::make_shell_app();
    for (const char* e : {EVENT_FILES_DRAG_OVER, EVENT_FILES_DRAG_LEAVE, EVENT_FILES_DROPPED})
        t->call("event|listen", {{"event", e}});
    auto w = t->app->get_window("main");
    DroppedWaiter waiter(*t->app);
    // Enter and over each give "drag-over"; leave gives "drag-leave". A drop gives "drag-leave"
    // first, and "dropped" only when it carries paths. The focus event adds nothing, so the six
    // deliveries make 2 + 1 + 1 + 0 + 2 = 6 page events.
    t->on_main([&] {
        w->deliver_event(WindowEvent{WindowEventKind::DragEnter, false, 0, 0, {note}});
        w->deliver_event(WindowEvent{WindowEventKind::DragOver});
        w->deliver_event(WindowEvent{WindowEventKind::DragLeave});
        w->deliver_event(WindowEvent{WindowEventKind::DragDrop});  // dragged text: no paths
        w->deliver_event(WindowEvent{WindowEventKind::Focused, true});
        w->deliver_event(WindowEvent{WindowEventKind::DragDrop, false, 0, 0, {note}});
        return 0;
    });
    ASSERT_TRUE(waiter.wait().is_object());
    auto page_events = [&] {
        std::vector<std::string> events;
        for (const auto& m : t->window()->page_messages())
            if (m["event"].get<std::string>().rfind("files://", 0) == 0) events.push_back(m["event"]);
        return events;
    };
    // The page delivery of the import reaches the main thread after the native listener heard it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (page_events().size() < 6 && std::chrono::steady_clock::now() < deadline) t->on_main([] { return 0; });
    auto events = page_events();
    EXPECT_EQ(events, (std::vector<std::string>{"files://drag-over", "files://drag-over", "files://drag-leave",
                                                "files://drag-leave", "files://drag-leave", "files://dropped"}));
}

TEST(FileDropHandler, NeedsTheMainWindow) {
    auto t = testing::make_shell_app(false);
    EXPECT_FALSE(register_file_drop_handler(*t->app).ok());
}

}  // namespace
}  // namespace shell
