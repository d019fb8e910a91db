// The dialog service as the page and the shell reach it: messages, the open panel and the save
// panel, whose answer is the only way a write may leave the application folders.

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using framework::json;

// A scratch directory that is removed with its contents at the end of the scope. The process id in
// its name keeps test processes that run at the same time apart.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("wexly-dialog-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

TEST(DialogService, SaveGrantsOnlyThePickedPathForWriting) {
    TempDir dir;
    auto t = shell::testing::make_shell_app();
    auto& dialogs = *t->backend->scripted_dialogs;
    const fs::path picked = dir.path / "Note.pdf";
    const fs::path other = dir.path / "other.pdf";
    const json pdf = {{"path", picked.string()}, {"data", "JVBERi0="}};  // "%PDF-"

    // Before the dialog answered with the path, writing there is refused.
    EXPECT_TRUE(t->call("fs|write_file", pdf).is_err());

    // The answer is scripted before the call, because the call returns only once the dialog has
    // answered.
    dialogs.answer_save(picked.string());
    auto saved = t->call("dialog|save", {{"options", {{"defaultPath", "Note.pdf"},
                                                      {"filters", {{{"name", "PDF"}, {"extensions", {"pdf"}}}}}}}});
    ASSERT_TRUE(saved.is_ok()) << saved.error();
    EXPECT_EQ(saved.value(), picked.string());
    auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].save.default_path, "Note.pdf");
    ASSERT_EQ(shown[0].save.filters.size(), 1u);
    EXPECT_EQ(shown[0].save.filters[0].extensions, std::vector<std::string>{"pdf"});

    // The same arguments that were refused above now succeed, so the picked path alone made the
    // difference.
    auto written = t->call("fs|write_file", pdf);
    ASSERT_TRUE(written.is_ok()) << written.error();
    std::ifstream in(picked, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-");
    // A file next to the picked one stays refused: the grant covers a path and not its directory.
    EXPECT_TRUE(t->call("fs|write_file", {{"path", other.string()}, {"data", "JVBERi0="}}).is_err());

    // Cancelled: null, and nothing more is granted.
    auto cancelled = t->call("dialog|save", json::object());
    ASSERT_TRUE(cancelled.is_ok());
    // No answer was scripted for this second save, and it comes back as a cancelled dialog.
    EXPECT_TRUE(cancelled.value().is_null());
    // The refused write must not have left a file behind either.
    EXPECT_FALSE(fs::exists(other));
}

TEST(DialogService, OpenAnswersOnePathOrSeveralAndNullWhenCancelled) {
    auto t = shell::testing::make_shell_app();
    // The call to open the panel blocks the test thread, so the answer has to come from another
    // one. That thread retries until `answer` reports success, which needs an open panel. It takes
    // the answer by copy, since it is detached and runs on after this lambda has returned.
    auto answer_next = [&](framework::OpenDialogAnswer answer) {
        // The panel is open once the call is on its way; answer it from the main thread.
        std::thread([&t, answer] {
            while (!t->on_main([&] { return t->backend->file_dialogs->answer(answer); })) std::this_thread::yield();
        }).detach();
    };
    answer_next(std::vector<framework::PickedFile>{{fs::path("/n/a.md"), "file:///n/a.md"}});
    // Without `multiple` the result is a plain string and not an array of one.
    EXPECT_EQ(t->call("dialog|open", {{"title", "Pick"}}).value(), "/n/a.md");

    answer_next(std::vector<framework::PickedFile>{{fs::path("/n/a.md"), "file:///n/a.md"},
                                                    {std::nullopt, "sftp://host/b.md"}});
    // A picked file without a local path is answered with its URI, so one array can mix both
    // forms.
    EXPECT_EQ(t->call("dialog|open", {{"options", {{"multiple", true}, {"directory", false}}}}).value(),
              json::array({"/n/a.md", "sftp://host/b.md"}));

    answer_next(std::nullopt);
    EXPECT_TRUE(t->call("dialog|open", json::object()).value().is_null());
    // Copies the record on the main thread, where the panel is also answered.
    auto shown = t->on_main([&] { return t->backend->file_dialogs->shown; });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "Pick");
    EXPECT_TRUE(shown[1].multiple);
}

TEST(DialogService, MessagesShowAndBadOptionsNameTheArgument) {
    auto t = shell::testing::make_shell_app();
    auto shown = t->call("dialog|message", {{"message", "Saved"}, {"title", "Wexly"}, {"kind", "warning"}});
    ASSERT_TRUE(shown.is_ok()) << shown.error();
    auto seen = t->backend->scripted_dialogs->shown();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message.message, "Saved");
    EXPECT_EQ(seen[0].message.kind, "warning");

    struct Case {
        std::string cmd;
        json args;
        std::string needle;
    };
    // Covers missing and wrongly typed arguments. A bad extension deep inside a filter is reported
    // under the outer name `filters`. These arguments are passed flat, while the tests above also
    // wrap them in `options`.
    for (const auto& c : std::vector<Case>{
             {"dialog|message", json::object(), "message"},
             {"dialog|message", {{"message", 3}}, "message"},
             {"dialog|save", {{"filters", "pdf"}}, "filters"},
             {"dialog|save", {{"filters", {{{"name", "PDF"}, {"extensions", {1}}}}}}, "filters"},
             {"dialog|open", {{"multiple", "yes"}}, "multiple"},
         }) {
        auto r = t->call(c.cmd, c.args);
        ASSERT_TRUE(r.is_err()) << c.cmd << " " << c.args.dump();
        EXPECT_NE(r.error().find(c.needle), std::string::npos) << r.error();
    }
    // The arguments are well formed, so the refusal comes from the capability and not from
    // parsing.
    EXPECT_EQ(t->call("dialog|confirm", {{"message", "x"}}).error(), "dialog|confirm not allowed by the capability");
}

}  // namespace
