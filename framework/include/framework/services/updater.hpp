#pragma once
// The updater service "updater": finds a newer release in the update manifest, downloads its
// archive, checks the archive's minisign signature against the configured public key, and installs
// it in place of the running program's folder ("the bundle") by swapping folders with a rename.
//
// Every check and installation builds its own Updater from the service's settings:
//   {"endpoints": ["https://…/latest.json"], "pubkey": "<base64 of a minisign public-key file>",
//    "installDir": "<folder>" (default: the program's folder), "timeout": <milliseconds>}

#include "framework/app.hpp"
#include "framework/expected.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

// Texts of the service that callers pass through unchanged.
inline constexpr const char* kInvalidReleaseJson = "Could not fetch a valid release JSON from the remote";
inline constexpr const char* kSignatureFailed = "The signature verification failed";
inline constexpr const char* kSignatureOtherKey = "The signature was created with a different key than the one provided";
inline constexpr const char* kSignatureWithoutVersion = "The signature of the update does not name its version";
inline constexpr const char* kUpdatesOff = "Updates are not available for this build";

// ---- versions and dates ---------------------------------------------------------------------

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;  // pre-release identifiers; build metadata is dropped
};
std::optional<SemVer> parse_semver(std::string_view text);
// <0, 0, >0 by semantic-version precedence.
int compare_semver(const SemVer& a, const SemVer& b);

// A date and time with its UTC offset, as written in RFC 3339.
struct OffsetDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint32_t nanosecond = 0;
    int offset_seconds = 0;  // east of UTC
};
std::optional<OffsetDateTime> parse_rfc3339(std::string_view text);

// This build's platform as the manifest names it: "<os>-<arch>", "linux-x86_64" here.
std::string updater_target();

// ---- minisign -------------------------------------------------------------------------------

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};
// Reads a public key given as the key line, as a whole public-key file, or as the base64 text of a
// public-key file; nothing when it is none of these.
std::optional<MinisignKey> parse_minisign_public_key(std::string_view text);
// Verifies `data` against a signature given as a signature file or its base64 text: the key id,
// the signature over the data (prehashed "ED" or legacy "Ed") and the global signature over the
// trusted comment. Fails with kSignatureOtherKey or kSignatureFailed.
Status verify_minisign(std::string_view data, std::string_view signature, const MinisignKey& key);
// The version a signature vouches for: the first word of its trusted comment that is a semantic
// version ("wexly 0.5.0", "version:0.5.0"), once the trusted comment's own signature is verified.
// The manifest's version is not signed; this one is.
Expected<std::string> signed_version(std::string_view signature, const MinisignKey& key);

// ---- the updater ----------------------------------------------------------------------------

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
    std::filesystem::path install_dir;  // the folder replaced by an installation
    std::filesystem::path program;      // the executable inside it, restarted after an installation
    std::chrono::milliseconds timeout{30000};
};

struct Update {
    std::string current_version;
    std::string version;
    std::optional<std::string> notes;
    std::optional<OffsetDateTime> date;
    std::string target;
    std::string download_url;
    std::string signature;
};

using ChunkCallback = std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> content_length)>;

class Updater {
public:
    Updater(UpdaterSettings settings, std::string current_version, MinisignKey key);

    // Fetches the manifests in turn (GET, "Accept: application/json") and picks this platform's
    // entry; `update` is left empty when no release is newer than the running version.
    Status check(std::optional<Update>& update) const;
    // GET with "Accept: application/octet-stream"; the body is collected in memory.
    Status download(const Update& update, std::string& body, const ChunkCallback& on_chunk = {}) const;
    // Verifies the archive's signature and installs it; on any failure nothing is replaced.
    Status install(const Update& update, std::string_view archive) const;

    const UpdaterSettings& settings() const { return settings_; }

private:
    UpdaterSettings settings_;
    std::string current_version_;
    MinisignKey key_;
};

// Unpacks a gzip-compressed tar archive into `target` (which must not exist yet). Entries that are
// absolute, hold "..", or are links leaving the target, and entries other than files, folders and
// links are refused. On failure the partly written target is removed.
Status unpack_archive(std::string_view archive, const std::filesystem::path& target);
// Puts the unpacked bundle `fresh` in the place of `install_dir` by renaming; the old bundle is
// removed afterwards. On failure `install_dir` is as it was.
Status swap_in(const std::filesystem::path& fresh, const std::filesystem::path& install_dir);

class UpdaterService : public Service {
public:
    std::string name() const override { return "updater"; }
    void start(App& app, const json& settings) override;

    // Builds an updater from the configuration; fails when it has no endpoint or no valid key.
    Status build(std::optional<Updater>& updater) const;

private:
    json settings_;
    std::string version_;
};

std::unique_ptr<Service> make_updater_service();

}  // namespace framework
