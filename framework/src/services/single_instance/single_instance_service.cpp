/*
 * Lets one instance per user and identifier run, with later launches passing their arguments to it
 * over a Unix socket. start calls claim, which either binds the socket and starts the listener
 * thread, or hands the launch over and ends this process. The thread runs serve, which decodes
 * each message, acknowledges it and spawns the handler. stop wakes the thread through a pipe,
 * joins it and removes the socket; the Exit event and the destructor both call it.
 */
#include "framework/services/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace framework {
namespace {

// Limits what either side gathers from its peer. The test follows the append, so a buffer can
// briefly exceed this by one read.
constexpr std::size_t kMaxMessage = 16 * 1024 * 1024;
// A later launch has this long, from connecting to its last byte, to hand its arguments over.
constexpr std::chrono::seconds kConnectionTimeout{5};
// Hand-overs served at once; a newer one pushes out the oldest.
constexpr std::size_t kMaxConnections = 32;
// Opens each message and is checked by the decoder, so a program with another marker is refused.
// sizeof counts the closing NUL, hence the minus one when decoding.
constexpr char kMagic[] = "WEXLY-HANDOVER-1\n";

void put_u32(std::string& out, std::uint32_t v) {
    // Lowest byte first, whatever the machine's own order: 258 is written as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool get_u32(const std::string& in, std::size_t& pos, std::uint32_t& v) {
    // pos must not exceed the size, or the unsigned subtraction would wrap and let the read
    // through.
    if (in.size() - pos < 4) return false;
    v = 0;
    // Without the unsigned char step, a byte of 0x80 or more could be sign-extended and spoil the
    // higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 4;
    return true;
}

std::string errno_text() { return std::strerror(errno); }

bool make_address(const std::filesystem::path& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    // The path has to leave room for its closing NUL, which the copy below includes.
    if (path.native().size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
    return true;
}

void set_timeouts(int fd, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // One call may send only part of the data, so the loop goes on from done. MSG_NOSIGNAL
        // turns a vanished peer into an error instead of a SIGPIPE that could end the process.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until the peer shuts its side down; false on error, time-out or an oversized message.
bool read_to_end(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > kMaxMessage) return false;
    }
}

// Holds an exclusive lock on a file beside the socket while an instance decides its role, so two
// launches at once cannot both replace a stale socket.
class ClaimLock {
public:
    explicit ClaimLock(const std::filesystem::path& socket) {
        fd_ = ::open((socket.native() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~ClaimLock() {
        // Closing the descriptor releases the lock; the lock file itself stays on disk for the
        // next launch.
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

// True when an instance listens at `addr` (whether or not it took a hand-over).
bool accepts_connections(const sockaddr_un& addr) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool listening = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 || errno == EAGAIN;
    ::close(fd);
    return listening;
}

// Asks the kernel who is at the other end, so the answer does not depend on what the peer sends.
bool same_user(int fd) {
    ucred peer{};
    socklen_t len = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
}

// A folder this user owns and (when `private_only`) nobody else may enter; links are not followed.
Status own_folder(const std::filesystem::path& dir, bool private_only) {
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0) return Status::failure(dir.string() + ": " + errno_text());
    // lstat reports a link as a link, so one fails the folder test. With private_only, mode 0700
    // passes and 0750 fails, since 0750 & 077 is 050.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (private_only && (st.st_mode & 077) != 0))
        return Status::failure("the folder " + dir.string() + " does not belong to this user alone");
    return Status::success();
}

}  // namespace

Expected<std::filesystem::path> single_instance_socket_path(const std::string& identifier) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::path(runtime).is_absolute()) {
        if (Status st = own_folder(runtime, false); !st.ok()) return fail(st.error);
        return std::filesystem::path(runtime) / (identifier + ".sock");
    }
    // Anybody can create names in the temporary folder: one made by someone else is not used.
    auto dir = std::filesystem::temp_directory_path() / (identifier + "-" + std::to_string(::getuid()));
    // An existing folder is expected from an earlier launch, so EEXIST passes here and the
    // ownership test that follows decides.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(dir.string() + ": " + errno_text());
    if (Status st = own_folder(dir, true); !st.ok()) return fail(st.error);
    return dir / "instance.sock";
}

// Layout: marker, argument count, folder length, folder, then a length and the text for each
// argument. The folder "/a" with the one argument "x" takes 17 + 4 + 4 + 2 + 4 + 1 = 32 bytes.
// decode_hand_over must be changed together with this.
std::string encode_hand_over(const LaunchArgs& launch) {
    std::string out = kMagic;
    put_u32(out, static_cast<std::uint32_t>(launch.args.size()));
    put_u32(out, static_cast<std::uint32_t>(launch.cwd.size()));
    out += launch.cwd;
    for (const auto& a : launch.args) {
        put_u32(out, static_cast<std::uint32_t>(a.size()));
        out += a;
    }
    return out;
}

// Each length is compared with the bytes left before it is used, and the count reserves no memory,
// so a false count simply fails at the first missing argument.
std::optional<LaunchArgs> decode_hand_over(const std::string& in) {
    std::size_t magic = sizeof kMagic - 1;
    if (in.compare(0, magic, kMagic) != 0) return std::nullopt;
    std::size_t pos = magic;
    std::uint32_t count = 0, len = 0;
    if (!get_u32(in, pos, count) || !get_u32(in, pos, len) || in.size() - pos < len) return std::nullopt;
    LaunchArgs launch;
    launch.cwd = in.substr(pos, len);
    pos += len;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!get_u32(in, pos, len) || in.size() - pos < len) return std::nullopt;
        launch.args.push_back(in.substr(pos, len));
        pos += len;
    }
    // Leftover bytes mean the lengths and the content disagree, so the whole message is refused.
    if (pos != in.size()) return std::nullopt;
    return launch;
}

Status hand_over(const std::filesystem::path& socket, const LaunchArgs& launch) {
    sockaddr_un addr;
    if (!make_address(socket, addr)) return Status::failure("socket path too long: " + socket.string());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Status::failure(errno_text());
    // Keeps a hung instance from blocking this launch for good; the limit applies to each socket
    // call, not to the whole exchange.
    set_timeouts(fd, 5);
    Status st;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        st = Status::failure(errno_text());
    } else if (!same_user(fd)) {
        // The arguments may hold sign-in codes: they go only to this user's own instance.
        st = Status::failure("the instance at " + socket.string() + " belongs to another user");
    } else if (!write_all(fd, encode_hand_over(launch))) {
        st = Status::failure("hand-over failed: " + errno_text());
    } else {
        ::shutdown(fd, SHUT_WR);
        // The running instance answers once it has taken the message.
        std::string ack;
        // Reading ends when the instance closes its side. Closing without "ok" means the message
        // was not accepted.
        if (!read_to_end(fd, ack) || ack != "ok") st = Status::failure("the running instance did not answer");
    }
    ::close(fd);
    return st;
}

SingleInstanceService::SingleInstanceService(SecondInstanceHandler handler, std::optional<LaunchArgs> launch)
    : handler_(std::move(handler)), launch_(std::move(launch)) {}

SingleInstanceService::~SingleInstanceService() { stop(); }

void SingleInstanceService::start(App& app, const json&) {
    // Without launch arguments the service stays idle: no socket, no thread and no hand-over.
    if (!launch_) return;
    auto path = single_instance_socket_path(app.config().package.identifier);
    auto role = path ? claim(app, *path, *launch_) : Expected<Claim>(fail(path.error()));
    if (!role) {
        // A failed claim does not stop the application; it only runs without the protection.
        std::fprintf(stderr, "[single-instance] %s; running without the single-instance lock\n", role.error().c_str());
        return;
    }
    if (*role == Claim::HandedOver) {
        // _Exit skips destructors and exit handlers and need not flush stdio, so pending output is
        // written first.
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

// Binding the socket is the test for being first. If the address is taken, the launch is offered
// to whoever listens there, and the socket file is replaced only when the hand-over fails and
// nobody accepts a connection. The listener thread starts last, once everything it reads is in
// place.
Expected<SingleInstanceService::Claim> SingleInstanceService::claim(App& app, const std::filesystem::path& socket,
                                                                   const LaunchArgs& launch) {
    sockaddr_un addr;
    if (!make_address(socket, addr)) {
        return fail("socket path too long: " + socket.string());
    }
    // Held until the function returns, so another launch waits until this one listens or has given
    // up. The running instance's serve does not take this lock, so handing over while holding it
    // cannot deadlock.
    ClaimLock lock(socket);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return fail("socket: " + errno_text());
    }
    auto bind_and_listen = [&] {
        return ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 16) == 0;
    };
    if (!bind_and_listen()) {
        if (errno != EADDRINUSE) {
            // The message is built before close, which could overwrite errno.
            Failure why = fail("bind " + socket.string() + ": " + errno_text());
            ::close(fd);
            return why;
        }
        Status handed = hand_over(socket, launch);
        if (handed.ok()) {
            ::close(fd);
            return Claim::HandedOver;
        }
        // Only a socket that nobody listens on is the leftover of an instance that crashed.
        if (accepts_connections(addr)) {
            ::close(fd);
            return fail("the running instance did not take the hand-over: " + handed.error);
        }
        ::unlink(socket.c_str());
        if (!bind_and_listen()) {
            Failure why = fail("bind " + socket.string() + ": " + errno_text());
            ::close(fd);
            return why;
        }
    }
    ::chmod(socket.c_str(), 0600);
    // serve polls the read end and stop writes to the other, which gives the blocked thread a way
    // to be woken.
    if (::pipe2(stop_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        Failure why = fail("pipe: " + errno_text());
        ::close(fd);
        ::unlink(socket.c_str());
        return why;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A value of 0 or more also tells stop that there is something to shut down.
    listen_fd_ = fd;
    socket_path_ = socket;
    listener_ = std::thread([this, &app] { serve(app); });
    return Claim::Primary;
}

// Serves every connection at once, each with a deadline, so that a client that connects and sends
// slowly (or nothing) holds up no other launch.
void SingleInstanceService::serve(App& app) {
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int fd;
        std::string bytes;
        Clock::time_point deadline;
    };
    std::vector<Connection> connections;
    auto drop = [&](std::size_t i) {
        ::close(connections[i].fd);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    };
    for (;;) {
        // Rebuilt on each pass: entry 0 is the stop pipe, 1 the listening socket, and 2 + i
        // belongs to connections[i].
        std::vector<pollfd> fds{{stop_pipe_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        // With no connection open there is no deadline to watch, so poll waits without limit.
        int timeout = -1;
        auto now = Clock::now();
        for (const auto& c : connections) {
            fds.push_back({c.fd, POLLIN, 0});
            // The cast cuts off fractions, so 0.4 ms left would become 0 and make poll spin; the
            // added millisecond rounds the wait up.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now).count() + 1;
            timeout = timeout < 0 ? static_cast<int>(std::max<long long>(left, 0))
                                  : std::min(timeout, static_cast<int>(std::max<long long>(left, 0)));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;  // stop()
        now = Clock::now();
        // Going backwards keeps the remaining indexes in step with fds when drop erases an entry.
        for (std::size_t i = connections.size(); i-- > 0;) {
            auto& c = connections[i];
            if (fds[2 + i].revents) {
                char buf[65536];
                // One read per pass gives the other connections their turn between the pieces of a
                // long message.
                ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0) {
                    c.bytes.append(buf, static_cast<std::size_t>(n));
                    if (c.bytes.size() > kMaxMessage) drop(i);
                    continue;
                }
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                std::optional<LaunchArgs> launch;
                // Zero bytes means the client has finished sending, so only now is the message
                // complete enough to decode.
                if (n == 0) launch = decode_hand_over(c.bytes);
                // The acknowledgement confirms that the message was decoded, not that the handler
                // has run. A message that fails to decode gets none, and its sender reports a
                // failure.
                if (launch) write_all(c.fd, "ok");
                // The reference c is invalid from here on; the decoded launch holds its own
                // copies.
                drop(i);
                if (launch)
                    app.spawn([this, &app, launch = std::move(*launch)] {
                        if (handler_) handler_(app, launch.args, launch.cwd);
                    });
            } else if (now >= c.deadline) {
                drop(i);
            }
        }
        if (fds[1].revents & POLLIN) {
            // A client may vanish between poll and this call; as the listening socket is
            // non-blocking, that gives an error rather than a wait.
            int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (conn >= 0 && !same_user(conn)) {
                ::close(conn);
            } else if (conn >= 0) {
                // New connections go to the end and erasing keeps the order, so index 0 is the
                // oldest.
                if (connections.size() >= kMaxConnections) drop(0);
                connections.push_back({conn, {}, now + kConnectionTimeout});
            } else if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                break;
            }
        }
    }
    for (const auto& c : connections) ::close(c.fd);
}

// Can be called twice, as happens when the destructor follows an Exit event: the second call finds
// listen_fd_ at -1 and returns.
void SingleInstanceService::stop() {
    if (listen_fd_ < 0) return;
    char wake = 1;
    (void)!::write(stop_pipe_[1], &wake, 1);
    // The thread must have ended before the descriptors are closed, or it could poll numbers
    // already reused for other files.
    if (listener_.joinable()) listener_.join();
    ::close(listen_fd_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
    listen_fd_ = -1;
    ::unlink(socket_path_.c_str());
}

void SingleInstanceService::on_run_event(App&, const RunEvent& event) {
    if (event.kind == RunEventKind::Exit) stop();
}

}  // namespace framework
