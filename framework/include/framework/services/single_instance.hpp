#pragma once
// The single-instance service: one running instance per user. The instance binds a Unix socket in
// the runtime folder (bind = lock); a later launch connects to it, hands over its arguments and
// working directory, and ends with exit code 0. A socket left by a crashed instance is replaced.

#include "framework/app.hpp"
#include "framework/expected.hpp"
#include "framework/launch.hpp"

#include <filesystem>
#include <optional>
#include <thread>

namespace framework {

using SecondInstanceHandler =
    std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

// $XDG_RUNTIME_DIR/<identifier>.sock, or a private folder under the temporary directory when the
// runtime folder is not set. A folder that another user owns (or, in the temporary directory, may
// enter) is refused.
Expected<std::filesystem::path> single_instance_socket_path(const std::string& identifier);

// The bytes of one hand-over, and back. Nothing for a damaged message.
std::string encode_hand_over(const LaunchArgs& launch);
std::optional<LaunchArgs> decode_hand_over(const std::string& bytes);

class SingleInstanceService : public Service {
public:
    // Without launch arguments (tests) the service neither takes the lock nor hands over.
    SingleInstanceService(SecondInstanceHandler handler, std::optional<LaunchArgs> launch = std::nullopt);
    ~SingleInstanceService() override;

    std::string name() const override { return "single-instance"; }
    // Takes the lock, or hands over to the running instance and ends the process.
    void start(App& app, const json& settings) override;
    void on_run_event(App& app, const RunEvent& event) override;

    enum class Claim { Primary, HandedOver };
    // The lock step on its own: listens on `socket` when no instance runs there, else hands `launch`
    // over to it; or why neither could be done.
    Expected<Claim> claim(App& app, const std::filesystem::path& socket, const LaunchArgs& launch);
    // Stops listening and removes the socket.
    void stop();

private:
    void serve(App& app);

    SecondInstanceHandler handler_;
    std::optional<LaunchArgs> launch_;
    std::filesystem::path socket_path_;
    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    std::thread listener_;
};

// Connects to the instance listening on `socket` and hands `launch` over; fails when none listens
// or when the one listening runs as another user (then nothing is sent).
Status hand_over(const std::filesystem::path& socket, const LaunchArgs& launch);

}  // namespace framework
