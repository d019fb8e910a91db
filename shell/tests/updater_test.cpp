/*
 * Runs the update check, the install command and the menu's check against a local HTTP server
 * whose manifests and archives are built and signed during the test. A test packs and signs an
 * archive, puts it and a manifest on the server, then builds a shell whose configuration points at
 * that server and at a temporary install folder. Results are read from returned values or error
 * texts, dialogs, recorded events, the restart count and the folder on disk. Server handlers run
 * on other threads, so the routes and the logged headers sit behind a mutex.
 */
#include "framework/services/dialog.hpp"
#include "framework/services/updater.hpp"
#include "test_support.hpp"
#include "updater/updater.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace shell {
namespace {

namespace fs = std::filesystem;
using framework::TestApp;

// Binary mode keeps archive bytes intact. A missing file gives an empty string rather than an
// exception, so a vanished version.txt shows up as a failed comparison in the caller.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before a
// following tar or minisign command reads them. Existing content is replaced.
void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Returns the wait status of the shell, which callers only compare with zero. Input from /dev/null
// makes a tool that prompts see end of file instead of stalling the test run.
int sh(const std::string& cmd) { return std::system((cmd + " </dev/null >/dev/null 2>&1").c_str()); }

// mkdtemp writes the chosen letters over the X's in place, so the pattern must be a writable
// string and is itself the result. The caller has to delete the folder.
fs::path temp_dir(const char* tag) {
    std::string pattern = (fs::temp_directory_path() / (std::string("wexly-") + tag + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The release server: answers each path with what the test put there; "hang" paths answer late.
class UpdateServer {
public:
    // The handler is registered and the port bound before the thread starts, and the constructor
    // returns only once the server is running. A test can therefore ask for url() and connect
    // straight away.
    UpdateServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // Held for the whole answer, since the route found below is a reference into the map
            // that put() and hang() change.
            std::unique_lock lock(mutex_);
            // Logged before the route is looked up, so requests that end in 404 or hang are in the
            // list too.
            accepts_.push_back(req.get_header_value("Accept"));
            auto it = routes_.find(req.path);
            if (it == routes_.end()) {
                res.status = 404;
                return;
            }
            if (it->second.hang) {
                // Waiting gives up the mutex, so other requests and put() go on meanwhile. The
                // wait ends after ten seconds or when the destructor sets stopping_; changing the
                // route does not wake it.
                cv_.wait_for(lock, std::chrono::seconds(10), [this] { return stopping_; });
                return;
            }
            res.status = 200;
            res.set_content(it->second.body, it->second.type);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~UpdateServer() {
        {
            // The flag is set under the mutex so that a handler between testing it and falling
            // asleep cannot miss the notification. Without flag and notification, join() would
            // have to sit out the rest of a hanging answer.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        server_.stop();
        thread_.join();
    }
    // Replaces whatever the path had, including a hang, so one path can serve a different manifest
    // in each case of a loop.
    void put(const std::string& path, std::string body, std::string type = "application/octet-stream") {
        std::lock_guard lock(mutex_);
        routes_[path] = {std::move(body), std::move(type), false};
    }
    void hang(const std::string& path) {
        std::lock_guard lock(mutex_);
        routes_[path] = {"", "", true};
    }
    // A copy in order of arrival, taken under the lock because handlers may still be adding to the
    // list.
    std::vector<std::string> accepts() {
        std::lock_guard lock(mutex_);
        return accepts_;
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // With hang set, body and type are not used.
    struct Route {
        std::string body, type;
        bool hang;
    };
    httplib::Server server_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> accepts_;
    bool stopping_ = false;
    int port_ = 0;
    std::thread thread_;
};

#ifdef WEXLY_UPDATER_TEST_KEY_DIR
const fs::path kBuildKey = fs::path(WEXLY_UPDATER_TEST_KEY_DIR) / "minisign.key";
#endif

// Archives and signatures for the tests, made with tar and the minisign CLI. Key "build" is the one
// this test build trusts; key "other" is made here.
class Fixtures {
public:
    // A fresh key pair for each object, made with -W so that it has no password to type. The
    // folder exists by now although dir is declared last, because member initialisers run before
    // the constructor body.
    Fixtures() {
        if (sh("cd " + dir.string() + " && minisign -G -W -f -p other.pub -s other.key") != 0)
            throw std::runtime_error("minisign -G failed");
    }
    ~Fixtures() { fs::remove_all(dir); }

    // A bundle holding `version.txt` and the file `marker`, packed with tar.
    std::string bundle_archive(const std::string& version, const std::string& extra_tar_options = "") {
        // The folder is named after the version, so a second call with the same version writes the
        // same files again and packs them anew.
        fs::path src = dir / ("bundle-" + version);
        fs::create_directories(src);
        write_text(src / "version.txt", version);
        write_text(src / "marker", "new");
        fs::path out = dir / ("bundle-" + version + ".tar.gz");
        // Packing the dot from inside the folder gives entries such as ./marker with no top
        // folder. The extra options stand before it, so they apply to these entries.
        if (sh("tar -czf " + out.string() + " " + extra_tar_options + " -C " + src.string() + " .") != 0)
            throw std::runtime_error("tar failed");
        return read_text(out);
    }
    // Returns the whole signature file as text, not yet in base64. The trusted comment is covered
    // by the signature and carries the version the updater compares with the manifest. It is
    // placed between single quotes in a shell command, so it must not contain one.
    std::string sign(const std::string& data, const fs::path& key, const std::string& trusted = "wexly 0.5.0") {
        write_text(dir / "data", data);
        if (sh("minisign -S -s " + key.string() + " -m " + (dir / "data").string() + " -x " +
               (dir / "data.sig").string() + " -t '" + trusted + "'") != 0)
            throw std::runtime_error("minisign -S failed");
        return read_text(dir / "data.sig");
    }
    fs::path other_key() const { return dir / "other.key"; }

    fs::path dir = temp_dir("update-fixtures");
};

// Takes eight bits in and gives six bits out, keeping the remainder in v between bytes. Old high
// bits may be shifted out of v without harm, because the mask of 63 reads only the six wanted
// ones.
std::string base64(const std::string& text) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (unsigned char c : text) {
        v = v << 8 | c;
        bits += 8;
        while (bits >= 6) out += abc[(v >> (bits -= 6)) & 63];
    }
    // Leftover bits are filled with zeros on the right. For the single byte M (01001101), 010011
    // gives T, the remaining 01 becomes 010000 and gives Q, and padding makes TQ==.
    if (bits) out += abc[(v << (6 - bits)) & 63];
    while (out.size() % 4) out += '=';
    return out;
}

// A complete manifest with one platform entry, the one for the machine running the tests. Cases
// that need a broken manifest start from this and erase or overwrite a single part.
json manifest(const std::string& version, const std::string& url, const std::string& signature) {
    return {{"version", version},
            {"notes", "Faster sync"},
            {"pub_date", "2025-03-04T09:05:07.25+01:00"},
            {"platforms", {{framework::updater_target(), {{"url", url}, {"signature", signature}}}}}};
}

// The shell as start-up builds it, with the updater pointed at the test server and a temporary
// install folder; the public key is the one this build was made with.
struct Shell {
    // The updater settings must be changed before the TestApp is built, because the configuration
    // is moved into it. Leaving pubkey out keeps the configured key, while passing one replaces
    // it.
    Shell(const std::string& endpoint, const fs::path& install_dir, std::optional<std::string> pubkey = {}) {
        auto reporter = std::make_shared<framework::ErrorReporter>("wexly-desktop@0.4.1", std::nullopt);
        framework::Config config = bundle::build_app_context();
        auto& updater = config.plugins["updater"];
        updater["endpoints"] = {endpoint};
        updater["installDir"] = install_dir.string();
        updater["timeout"] = 1500;
        if (pubkey) updater["pubkey"] = *pubkey;
        t = std::make_unique<TestApp>(make_builder(reporter), std::move(config));
        // The listener keeps a pointer to this object, which must therefore stay where it is; the
        // mutex member already rules out copying and moving.
        t->app->listen(EVENT_UPDATE_AVAILABLE, [this](const json& payload) {
            std::lock_guard lock(mutex);
            events.push_back(payload);
        });
    }
    // Runs the menu's check as the menu item does and answers the message dialogs it showed.
    std::vector<framework::MessageDialogOptions> menu_check() {
        // The dialog list grows over the life of the shell, so the count taken here lets the
        // method return only what this check added.
        auto before = t->backend->scripted_dialogs->shown().size();
        spawn_menu_update_check(*t->app);
        // The order matters: the check is drained first, so that the empty call on the main thread
        // is queued behind a dialog the check handed over.
        t->app->drain_tasks();
        t->on_main([] {});  // the dialog is handed to the main thread
        std::vector<framework::MessageDialogOptions> out;
        auto shown = t->backend->scripted_dialogs->shown();
        for (auto i = before; i < shown.size(); ++i) out.push_back(shown[i].message);
        return out;
    }
    std::vector<json> seen() {
        std::lock_guard lock(mutex);
        return events;
    }
    std::unique_ptr<TestApp> t;
    std::mutex mutex;
    std::vector<json> events;
};

// Each test gets its own server, key pair and install folder. The program sits one level down in
// app, so anything an update leaves beside it can be seen in install.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef WEXLY_UPDATER_TEST_KEY_DIR
        // Skipping here keeps the test body from running, but TearDown still runs with install
        // unset, hence its check for an empty path.
        GTEST_SKIP() << "this build trusts an outside update key";
#else
        install = temp_dir("install");
        fs::create_directories(install / "app");
        write_text(install / "app/version.txt", "0.4.1");
#endif
    }
    void TearDown() override {
        if (!install.empty()) fs::remove_all(install);
    }
    fs::path app_dir() const { return install / "app"; }
    // The installed program is untouched: same files, nothing left beside it.
    void expect_unchanged(const std::string& label) {
        // The marker exists only in bundles made by Fixtures, so its presence would mean new files
        // were unpacked over the old ones. The last check counts the entries of install, where app
        // must be the only one.
        EXPECT_EQ(read_text(app_dir() / "version.txt"), "0.4.1") << label;
        EXPECT_FALSE(fs::exists(app_dir() / "marker")) << label;
        EXPECT_EQ(std::distance(fs::directory_iterator(install), fs::directory_iterator()), 1) << label;
    }

    UpdateServer server;
    Fixtures fx;
    fs::path install;
};

// Takes each manifest through the command, the menu and the install, which must agree: false means
// no update, and a text is the error they report.
TEST_F(UpdaterTest, ManifestCasesAnswerTheCheckTheMenuAndTheInstallCommand) {
#ifdef WEXLY_UPDATER_TEST_KEY_DIR
    const std::string archive = fx.bundle_archive("0.5.0");
    server.put("/archive.tar.gz", archive);
    const std::string sig = base64(fx.sign(archive, kBuildKey));
    const std::string url = server.url("/archive.tar.gz");
    json no_platform = manifest("0.5.0", url, sig);
    // Replaces the whole platforms object, so the entry for the running target is gone as long as
    // the tests run on a different target than this one.
    no_platform["platforms"] = {{"darwin-aarch64", {{"url", url}, {"signature", sig}}}};
    json no_version = manifest("0.5.0", url, sig);
    no_version.erase("version");
    json no_platforms = manifest("0.5.0", url, sig);
    no_platforms.erase("platforms");
    json no_url = manifest("0.5.0", url, sig);
    no_url["platforms"][framework::updater_target()].erase("url");
    json bad_date = manifest("0.5.0", url, sig);
    bad_date["pub_date"] = "last Tuesday";

    const std::string invalid = framework::kInvalidReleaseJson;
    struct Case {
        std::string name;
        std::optional<std::string> body;  // nothing: the manifest path hangs
        std::string path = "/latest.json";
        json check;                       // true, false or the error text
    };
    // Versions are ordered semantically, so 0.4.1-beta.2 comes before the running 0.4.1 and is no
    // update. A version of 0.5 lacks its third number and makes the manifest invalid.
    const std::vector<Case> cases = {
        {"equal version", manifest("0.4.1", url, sig).dump(), "/latest.json", false},
        {"older version", manifest("0.3.9", url, sig).dump(), "/latest.json", false},
        {"pre-release of the running version", manifest("0.4.1-beta.2", url, sig).dump(), "/latest.json", false},
        {"not JSON", "<html>oops</html>", "/latest.json", invalid},
        {"no version", no_version.dump(), "/latest.json", invalid},
        {"version not semantic", manifest("0.5", url, sig).dump(), "/latest.json", invalid},
        {"no platforms", no_platforms.dump(), "/latest.json", invalid},
        {"no entry for this platform", no_platform.dump(), "/latest.json", invalid},
        {"entry without url", no_url.dump(), "/latest.json", invalid},
        {"date unreadable", bad_date.dump(), "/latest.json", invalid},
        {"manifest 404", manifest("0.5.0", url, sig).dump(), "/elsewhere.json", invalid},
        {"server hangs", std::nullopt, "/latest.json", invalid},
    };
    for (const auto& k : cases) {
        if (k.body) server.put(k.path, *k.body, "application/json");
        else server.hang(k.path);
        Shell shell(server.url("/latest.json"), app_dir());
        Result check = shell.t->call("check_for_updates");
        if (k.check.is_boolean()) EXPECT_EQ(check.value(), k.check) << k.name;
        else EXPECT_EQ(check.error(), k.check.get<std::string>()) << k.name;
        EXPECT_TRUE(shell.seen().empty()) << k.name;

        auto dialogs = shell.menu_check();
        // Asserted rather than expected because dialogs[0] is read next.
        ASSERT_EQ(dialogs.size(), 1u) << k.name;
        // A check holding an error text is not equal to false, so those cases take the other
        // branch.
        if (k.check == false) {
            EXPECT_EQ(dialogs[0].title, "No updates available");
            EXPECT_EQ(dialogs[0].message, "You're on the latest version (v0.4.1).");
            EXPECT_EQ(dialogs[0].kind, "info");
        } else {
            EXPECT_EQ(dialogs[0].title, "Update check failed");
            EXPECT_EQ(dialogs[0].message, "Update check failed: " + invalid);
            EXPECT_EQ(dialogs[0].kind, "error");
        }

        Result install_answer = shell.t->call("download_and_install_update");
        EXPECT_EQ(install_answer.error(), k.check == false ? "No update available" : invalid) << k.name;
        EXPECT_EQ(shell.t->backend->restarts, 0) << k.name;
        expect_unchanged(k.name);
        server.put(k.path, "{}", "application/json");  // release a hanging route for the next case
    }
    // Archive requests ask for application/octet-stream, so seeing only application/json also
    // shows that none of these installs got as far as a download.
    for (const auto& accept : server.accepts()) EXPECT_EQ(accept, "application/json");
#endif
}

TEST_F(UpdaterTest, NewerReleaseIsAnnouncedWithItsPayload) {
#ifdef WEXLY_UPDATER_TEST_KEY_DIR
    // The signed data is just the word archive, and nothing is put at /a.tar.gz: a check succeeds
    // without the archive being there. The default trusted comment names 0.5.0, which matches the
    // manifest.
    json m = manifest("0.5.0", server.url("/a.tar.gz"), base64(fx.sign("archive", kBuildKey)));
    server.put("/latest.json", m.dump(), "application/json");
    Shell shell(server.url("/latest.json"), app_dir());
    EXPECT_EQ(shell.t->call("check_for_updates").value(), true);
    ASSERT_EQ(shell.seen().size(), 1u);
    // The date is rewritten on the way: hour 09 loses its zero, the fraction .25 stays, and the
    // offset +01:00 gains seconds.
    EXPECT_EQ(shell.seen()[0],
              json({{"version", "0.5.0"}, {"notes", "Faster sync"}, {"pub_date", "2025-03-04 9:05:07.25 +01:00:00"}}));
    // A newer release found from the menu shows no dialog; it sends the same event again, so the
    // count goes from one to two.
    EXPECT_TRUE(shell.menu_check().empty());
    EXPECT_EQ(shell.seen().size(), 2u);

    // A missing field and a null one must both arrive as null in the payload.
    m.erase("notes");
    m["pub_date"] = nullptr;
    server.put("/latest.json", m.dump(), "application/json");
    EXPECT_EQ(shell.t->call("check_for_updates").value(), true);
    EXPECT_EQ(shell.seen().back(), json({{"version", "0.5.0"}, {"notes", nullptr}, {"pub_date", nullptr}}));
#endif
}

TEST_F(UpdaterTest, ReleaseClaimingAnotherVersionThanItsSignatureIsRefused) {
#ifdef WEXLY_UPDATER_TEST_KEY_DIR
    // A signed old release offered as new through an edited (unsigned) manifest.
    const std::string archive = fx.bundle_archive("0.1.0");
    server.put("/old.tar.gz", archive);
    struct Case { std::string claimed, trusted, error; };
    // The archive stays the same and the signatures are genuine; only the claimed version and the
    // trusted comment vary. The last comment holds no version at all, which is refused with its
    // own message.
    const Case cases[] = {
        {"9.9.9", "wexly 0.1.0", "The update claims version 9.9.9 but is signed as version 0.1.0"},
        {"0.5.0", "wexly 0.4.1", "The update claims version 0.5.0 but is signed as version 0.4.1"},
        {"0.5.0", "timestamp:1700000000\tfile:old.tar.gz", framework::kSignatureWithoutVersion},
    };
    for (const auto& k : cases) {
        server.put("/latest.json",
                   manifest(k.claimed, server.url("/old.tar.gz"), base64(fx.sign(archive, kBuildKey, k.trusted))).dump(),
                   "application/json");
        Shell shell(server.url("/latest.json"), app_dir());
        EXPECT_EQ(shell.t->call("check_for_updates").error(), k.error) << k.trusted;
        EXPECT_EQ(shell.t->call("download_and_install_update").error(), k.error) << k.trusted;
        EXPECT_TRUE(shell.seen().empty()) << k.trusted;
        EXPECT_EQ(shell.t->backend->restarts, 0);
        expect_unchanged(k.trusted);
    }
#endif
}

TEST_F(UpdaterTest, BuildWithoutAKeySaysUpdatesAreOff) {
    server.put("/latest.json", manifest("0.5.0", server.url("/a.tar.gz"), "sig").dump(), "application/json");
    // A key of nothing but white space counts as no key, so the updater must answer with the same
    // message for both.
    for (const char* key : {"", "  \n"}) {
        Shell shell(server.url("/latest.json"), app_dir(), key);
        EXPECT_EQ(shell.t->call("check_for_updates").error(), "Updates are not available for this build");
        EXPECT_EQ(shell.t->call("download_and_install_update").error(), "Updates are not available for this build");
        auto dialogs = shell.menu_check();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].title, "Update check failed");
        EXPECT_EQ(dialogs[0].message, "Update check failed: Updates are not available for this build");
    }
    EXPECT_TRUE(server.accepts().empty()) << "nothing is asked of the update server";
}

TEST_F(UpdaterTest, InstallRefusesBadDownloadsAndSignaturesAndReplacesNothing) {
#ifdef WEXLY_UPDATER_TEST_KEY_DIR
    const std::string archive = fx.bundle_archive("0.5.0");
    const std::string good_sig = fx.sign(archive, kBuildKey);
    std::string edited = good_sig;
    // Both texts are 28 characters long, so nothing else in the signature file moves. The search
    // includes the version and so cannot stop at the untrusted comment line, which also contains
    // the words trusted comment.
    edited.replace(edited.find("trusted comment: wexly 0.5.0"), 28, "trusted comment: wexly 9.9.9");
    // Cut first and signed afterwards, so the signature holds and the failure comes from
    // unpacking.
    const std::string truncated = archive.substr(0, archive.size() / 2);
    // The transform turns ./marker into ../outside/marker, and -P keeps tar from stripping the
    // dots. It is later signed with the default comment for 0.5.0, so the version check passes and
    // the entries are what gets it refused.
    const std::string escaping = fx.bundle_archive("0.5.1", "-P --transform=s,^\\.,../outside,");

    struct Case {
        std::string name, body, signature, error;
        bool serve = true;
    };
    const Case cases[] = {
        {"archive 404", archive, good_sig, "Download request failed with status: 404 Not Found", false},
        {"garbage signature", archive, "c2lnbmF0dXJl", framework::kSignatureFailed},
        {"signed by another key", archive, base64(fx.sign(archive, fx.other_key())), framework::kSignatureOtherKey},
        {"trusted comment edited", archive, base64(edited), framework::kSignatureFailed},
        {"archive changed after signing", archive + "x", base64(good_sig), framework::kSignatureFailed},
        {"truncated archive", truncated, base64(fx.sign(truncated, kBuildKey)), "The update archive could not be read"},
        {"entries leaving the folder", escaping, base64(fx.sign(escaping, kBuildKey)), "The update archive was refused"},
    };
    int n = 0;
    for (const auto& k : cases) {
        // A path of its own for each case, so the one that is not served cannot pick up an archive
        // left by another.
        std::string path = "/case" + std::to_string(n++) + ".tar.gz";
        if (k.serve) server.put(path, k.body);
        server.put("/latest.json", manifest("0.5.0", server.url(path), k.signature).dump(), "application/json");
        Shell shell(server.url("/latest.json"), app_dir());
        Result r = shell.t->call("download_and_install_update");
        ASSERT_TRUE(r.is_err()) << k.name;
        // A result of zero means the message starts with the expected text; more detail may follow
        // it.
        EXPECT_EQ(r.error().rfind(k.error, 0), 0u) << k.name << ": " << r.error();
        EXPECT_EQ(shell.t->backend->restarts, 0) << k.name;
        EXPECT_TRUE(shell.seen().empty()) << k.name;
        expect_unchanged(k.name);
        // An entry that lands in install itself is caught by the count in expect_unchanged; this
        // looks one folder higher.
        EXPECT_FALSE(fs::exists(install.parent_path() / "outside")) << k.name;
    }
    EXPECT_EQ(server.accepts().back(), "application/octet-stream");
#endif
}

TEST_F(UpdaterTest, SignedReleaseIsInstalledInPlaceOfTheBundleAndRestarts) {
#ifdef WEXLY_UPDATER_TEST_KEY_DIR
    // Goes through the whole install twice, once with the signature minisign makes by default and
    // once with its legacy form.
    for (bool legacy_form : {false, true}) {
        const std::string archive = fx.bundle_archive("0.5.0");
        std::string sig = fx.sign(archive, kBuildKey);
        if (legacy_form) {
            fs::path data = fx.dir / "legacy";
            write_text(data, archive);
            // Without -x, minisign writes the signature beside the data with .minisig added to the
            // name, which is where the next line reads it.
            ASSERT_EQ(sh("minisign -S -l -s " + kBuildKey.string() + " -m " + data.string() + " -t 'wexly 0.5.0'"), 0);
            sig = read_text(fs::path(data.string() + ".minisig"));
        }
        server.put("/release.tar.gz", archive);
        server.put("/latest.json", manifest("0.5.0", server.url("/release.tar.gz"), base64(sig)).dump(),
                   "application/json");
        Shell shell(server.url("/latest.json"), app_dir());
        Result r = shell.t->call("download_and_install_update");
        EXPECT_TRUE(r.is_ok()) << r.error();
        EXPECT_EQ(shell.t->backend->restarts, 1);
        EXPECT_TRUE(shell.seen().empty());  // the install's own check sends no event
        EXPECT_EQ(read_text(app_dir() / "version.txt"), "0.5.0");
        EXPECT_EQ(read_text(app_dir() / "marker"), "new");
        // Only the new bundle is left: no update or old folder beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(install), fs::directory_iterator()), 1);
        // Puts the old state back; otherwise the second pass could meet its expectations with
        // files left by the first.
        write_text(app_dir() / "version.txt", "0.4.1");
        fs::remove(app_dir() / "marker");
    }
#endif
}

// A time without a fraction is written with .0, and .0120 becomes .012. An offset of -00:00 comes
// out as +00:00. The long fractions show that nine digits survive without rounding.
TEST(PubDate, WrittenWithUnpaddedHourTrimmedFractionAndOffsetSeconds) {
    struct Case { const char* rfc3339; const char* text; };
    const Case cases[] = {
        {"2025-03-04T09:05:07Z", "2025-03-04 9:05:07.0 +00:00:00"},
        {"2025-03-04T00:00:00.5+01:00", "2025-03-04 0:00:00.5 +01:00:00"},
        {"2025-12-31T23:59:59.123456789-05:30", "2025-12-31 23:59:59.123456789 -05:30:00"},
        {"2025-01-02T10:20:30.100-00:00", "2025-01-02 10:20:30.1 +00:00:00"},
        {"2025-01-02T10:20:30.000000001+14:00", "2025-01-02 10:20:30.000000001 +14:00:00"},
        {"2025-01-02T10:20:30.0120+09:45", "2025-01-02 10:20:30.012 +09:45:00"},
    };
    for (const auto& k : cases) {
        auto d = framework::parse_rfc3339(k.rfc3339);
        ASSERT_TRUE(d) << k.rfc3339;
        EXPECT_EQ(format_pub_date(*d), k.text) << k.rfc3339;
    }
}

}  // namespace
}  // namespace shell
