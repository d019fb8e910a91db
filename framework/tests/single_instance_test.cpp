#include "framework/services/deep_link.hpp"
#include "framework/services/single_instance.hpp"
#include "framework/test_app.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <fstream>

namespace framework {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path root;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "wexly-si-XXXXXX").string();
        root = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(root); }
};

Config config() {
    Config c;
    c.package.identifier = "test.single";
    return c;
}

// A running instance whose second-instance handler records what it was handed.
struct Primary {
    std::mutex m;
    std::condition_variable cv;
    std::vector<LaunchArgs> received;
    std::vector<bool> on_main;
    SingleInstanceService* service = nullptr;
    std::unique_ptr<TestApp> t;

    Primary() {
        AppBuilder b;
        auto s = std::make_unique<SingleInstanceService>([this](App& app, const auto& args, const auto& cwd) {
            std::lock_guard lock(m);
            received.push_back({args, cwd});
            on_main.push_back(app.on_main_thread());
            cv.notify_all();
        });
        service = s.get();
        b.service(std::move(s));
        t = std::make_unique<TestApp>(std::move(b), config());
    }
    bool wait_for(std::size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return received.size() >= n; });
    }
};

TEST(SingleInstance, HandOverCodecRoundTripsAnyBytes) {
    LaunchArgs in{{"/usr/bin/wexly-desktop", "wexly://callback?a=1&b=\xff", "", std::string("nul\0in", 6)}, "/h/\xfe"};
    auto out = decode_hand_over(encode_hand_over(in));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->args, in.args);
    EXPECT_EQ(out->cwd, in.cwd);
    auto bytes = encode_hand_over(in);
    EXPECT_FALSE(decode_hand_over(bytes.substr(0, bytes.size() - 1)));
    EXPECT_FALSE(decode_hand_over(bytes + "x"));
    EXPECT_FALSE(decode_hand_over("GET / HTTP/1.1\r\n\r\n"));
}

TEST(SingleInstance, BindIsTheLockAndALaterLaunchHandsOver) {
    TempDir d;
    auto sock = d.root / "app.sock";
    Primary first;
    std::string error;
    ASSERT_EQ(first.service->claim(*first.t->app, sock, {{"prog"}, "/"}, error), SingleInstanceService::Claim::Primary)
        << error;

    Primary second;
    LaunchArgs launch{{"prog", "wexly://callback?x=1", "notes.md"}, "/somewhere"};
    EXPECT_EQ(second.service->claim(*second.t->app, sock, launch, error), SingleInstanceService::Claim::HandedOver);
    ASSERT_TRUE(first.wait_for(1));
    EXPECT_EQ(first.received[0].args, launch.args);
    EXPECT_EQ(first.received[0].cwd, "/somewhere");
    EXPECT_FALSE(first.on_main[0]);  // a worker thread of the task pool
    EXPECT_TRUE(second.received.empty());

    // A launch without arguments is handed over too.
    EXPECT_TRUE(hand_over(sock, {{"prog"}, "/"}).ok());
    ASSERT_TRUE(first.wait_for(2));
    EXPECT_EQ(first.received[1].args, std::vector<std::string>{"prog"});

    // Garbage on the socket is ignored and the instance keeps listening.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, sock.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(write(fd, "junk", 4), 4);
    shutdown(fd, SHUT_WR);
    char c;
    EXPECT_EQ(read(fd, &c, 1), 0);
    close(fd);
    EXPECT_TRUE(hand_over(sock, {{"prog", "again"}, "/"}).ok());
    ASSERT_TRUE(first.wait_for(3));

    // Once the first instance stops, the socket is gone and nobody can hand over.
    first.service->stop();
    EXPECT_FALSE(fs::exists(sock));
    EXPECT_FALSE(hand_over(sock, {{"prog"}, "/"}).ok());
}

TEST(SingleInstance, RecoversTheSocketOfACrashedInstance) {
    TempDir d;
    auto sock = d.root / "app.sock";
    // A socket file that nobody listens on any more.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, sock.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(fs::exists(sock));

    Primary p;
    std::string error;
    EXPECT_EQ(p.service->claim(*p.t->app, sock, {{"prog"}, "/"}, error), SingleInstanceService::Claim::Primary);
    EXPECT_TRUE(hand_over(sock, {{"prog", "x"}, "/"}).ok());
    EXPECT_TRUE(p.wait_for(1));
}

TEST(SingleInstance, SocketLivesInTheRuntimeFolder) {
    TempDir d;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", d.root.c_str(), 1);
    EXPECT_EQ(single_instance_socket_path("to.wexly.desktop"), d.root / "to.wexly.desktop.sock");
    unsetenv("XDG_RUNTIME_DIR");
    auto fallback = single_instance_socket_path("to.wexly.desktop");
    EXPECT_EQ(fallback.parent_path().filename(), "to.wexly.desktop-" + std::to_string(getuid()));
    EXPECT_EQ(fs::status(fallback.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(DeepLinkService, LaunchArgumentsBecomeOpenedUrls) {
    TempDir d;
    std::ofstream(d.root / "a b.md") << "x";
    fs::create_directory(d.root / "folder");
    auto urls = launch_urls({"prog", "wexly://callback?c=1", "a b.md", (d.root / "folder").string(), "missing.md",
                             "--automation", "--crash-reporter-server=x", "https://example.com/", "x:", ""},
                            d.root);
    std::string base = file_url_of(d.root);
    EXPECT_EQ(urls, (std::vector<std::string>{"wexly://callback?c=1", base + "/a%20b.md", base + "/folder",
                                              "https://example.com/"}));
    EXPECT_TRUE(launch_urls({"prog"}, d.root).empty());
    EXPECT_EQ(file_url_of("/h/\xc3\xa4 %#?.md"), "file:///h/%C3%A4%20%25%23%3F.md");
}

TEST(DeepLinkService, BroadcastsOpenedUrlsAndAnswersGetCurrent) {
    AppBuilder b;
    b.service(std::make_unique<DeepLinkService>(LaunchArgs{{"prog", "wexly://callback?first=1"}, "/"}));
    Config c = config();
    c.plugins = {{"deep-link", {{"desktop", {{"schemes", {"to.wexly.desktop.oauth"}}}}}}};
    c.capability.windows = {"main"};
    c.capability.allow = {{"deep-link", {"get_current"}}};
    WindowConfig main;
    main.label = "main";
    c.windows = {main};
    std::vector<std::string> order;
    TestApp t(std::move(b), c, [&](App&, const RunEvent& e) {
        if (e.kind == RunEventKind::OpenedUrls) order.push_back("run-event:" + e.urls.at(0));
    });
    EXPECT_EQ(t.app->service<DeepLinkService>()->schemes(), std::vector<std::string>{"to.wexly.desktop.oauth"});
    EXPECT_EQ(t.call("deep-link|get_current").value(), json::array({"wexly://callback?first=1"}));
    EXPECT_EQ(t.on_main([&] { return order; }), std::vector<std::string>{"run-event:wexly://callback?first=1"});

    t.app->listen(EVENT_DEEP_LINK_NEW_URL, [&](const json& p) { order.push_back("event:" + p.at(0).get<std::string>()); });
    t.on_main([&] {
        t.app->deliver_run_event(RunEvent{RunEventKind::OpenedUrls, {"file:///a.md", "wexly://oauth"}});
        return 0;
    });
    // The service's event comes first, then the run-event callback.
    EXPECT_EQ(t.on_main([&] { return order; }),
              (std::vector<std::string>{"run-event:wexly://callback?first=1", "event:file:///a.md",
                                        "run-event:file:///a.md"}));
    EXPECT_EQ(t.call("deep-link|get_current").value(), json::array({"file:///a.md", "wexly://oauth"}));
}

}  // namespace
}  // namespace framework
