#include "framework/services/deep_link.hpp"
#include "framework/services/single_instance.hpp"
#include "framework/test_app.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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
    ASSERT_EQ(*first.service->claim(*first.t->app, sock, {{"prog"}, "/"}), SingleInstanceService::Claim::Primary);

    Primary second;
    LaunchArgs launch{{"prog", "wexly://callback?x=1", "notes.md"}, "/somewhere"};
    EXPECT_EQ(*second.service->claim(*second.t->app, sock, launch), SingleInstanceService::Claim::HandedOver);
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

sockaddr_un address_of(const fs::path& sock) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, sock.c_str());
    return addr;
}

TEST(SingleInstance, AClientThatTricklesBytesNeitherBlocksTheHandOverNorTakesTheSocket) {
    TempDir d;
    auto sock = d.root / "app.sock";
    Primary first;
    ASSERT_EQ(*first.service->claim(*first.t->app, sock, {{"prog"}, "/"}), SingleInstanceService::Claim::Primary);

    // Connects and sends a byte now and then, never finishing its message.
    int slow = socket(AF_UNIX, SOCK_STREAM, 0);
    auto addr = address_of(sock);
    ASSERT_EQ(connect(slow, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread trickle([&] {
        std::unique_lock lock(m);
        while (!cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; }))
            (void)!send(slow, "W", 1, MSG_NOSIGNAL);
    });

    Primary second;
    LaunchArgs launch{{"prog", "wexly://callback?code=1"}, "/"};
    auto handed = second.service->claim(*second.t->app, sock, launch);
    ASSERT_TRUE(handed) << handed.error();
    EXPECT_EQ(*handed, SingleInstanceService::Claim::HandedOver);
    ASSERT_TRUE(first.wait_for(1));
    EXPECT_EQ(first.received[0].args, launch.args);
    EXPECT_TRUE(fs::exists(sock)) << "the running instance keeps its socket";
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    trickle.join();
    close(slow);
    EXPECT_TRUE(hand_over(sock, {{"prog", "again"}, "/"}).ok());
    EXPECT_TRUE(first.wait_for(2));
}

TEST(SingleInstance, AFolderInTheTemporaryDirectoryThatIsNotOursIsRefused) {
    TempDir d;
    const char* old_runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* old_tmp = std::getenv("TMPDIR");
    std::string saved_runtime = old_runtime ? old_runtime : "", saved_tmp = old_tmp ? old_tmp : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", d.root.c_str(), 1);
    // Made beforehand by someone else (or open to everyone), with a socket waiting in it.
    auto dir = d.root / ("test.single-" + std::to_string(getuid()));
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    if (getuid() == 0) ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    else ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    int trap = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    auto addr = address_of(dir / "instance.sock");
    ASSERT_EQ(bind(trap, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(trap, 4), 0);

    auto path = single_instance_socket_path("test.single");
    EXPECT_FALSE(path);
    EXPECT_NE(path.error().find("does not belong to this user alone"), std::string::npos) << path.error();
    {
        AppBuilder b;
        b.service(std::make_unique<SingleInstanceService>(nullptr, LaunchArgs{{"prog", "wexly://callback?code=secret"}, "/"}));
        TestApp t(std::move(b), config());  // starts, and runs without the lock
    }
    EXPECT_LT(accept(trap, nullptr, nullptr), 0) << "nothing was sent to the waiting socket";
    close(trap);

    if (old_runtime) setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
    if (old_tmp) setenv("TMPDIR", saved_tmp.c_str(), 1);
    else unsetenv("TMPDIR");
}

TEST(SingleInstance, HandsNothingToAnInstanceOfAnotherUser) {
    if (getuid() != 0) GTEST_SKIP() << "needs to start a listener as another user";
    TempDir d;
    ASSERT_EQ(chmod(d.root.c_str(), 0777), 0);
    auto sock = d.root / "app.sock";
    int ready[2], report[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        auto addr = address_of(sock);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) _exit(3);
        (void)!write(ready[1], "r", 1);
        int conn = accept(fd, nullptr, nullptr);
        char buf[256];
        ssize_t total = 0, n;
        while (conn >= 0 && (n = read(conn, buf, sizeof buf)) > 0) total += n;
        char got = total > 0 ? 'y' : 'n';
        (void)!write(report[1], &got, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    Status st = hand_over(sock, {{"prog", "wexly://callback?code=secret"}, "/"});
    EXPECT_EQ(st.error, "the instance at " + sock.string() + " belongs to another user");
    ASSERT_EQ(read(report[0], &c, 1), 1);
    EXPECT_EQ(c, 'n') << "the listener of another user got the arguments";
    int status = 0;
    waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], report[0], report[1]}) close(fd);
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
    EXPECT_EQ(*p.service->claim(*p.t->app, sock, {{"prog"}, "/"}), SingleInstanceService::Claim::Primary);
    EXPECT_TRUE(hand_over(sock, {{"prog", "x"}, "/"}).ok());
    EXPECT_TRUE(p.wait_for(1));
}

TEST(SingleInstance, SocketLivesInTheRuntimeFolder) {
    TempDir d;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", d.root.c_str(), 1);
    EXPECT_EQ(*single_instance_socket_path("to.wexly.desktop"), d.root / "to.wexly.desktop.sock");
    unsetenv("XDG_RUNTIME_DIR");
    auto fallback = *single_instance_socket_path("to.wexly.desktop");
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
