/*
 * Finds a newer release, fetches it and puts it in place of the running bundle. The service keeps
 * the settings and builds an Updater from them; check() turns the first usable manifest into an
 * Update, download() fetches its archive into memory, and install() verifies, unpacks and swaps it
 * in. install() repeats the version check and verifies the archive itself, so it does not depend
 * on an earlier check() or on where the bytes came from. The running version and the public key
 * are fixed when the Updater is made.
 */
#include "framework/services/updater.hpp"

#include "framework/process.hpp"
#include "../http/http_client.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace framework {
namespace {

namespace fs = std::filesystem;

// A missing field and one of another type give the same result, so a badly typed manifest is
// turned down instead of raising a JSON exception.
std::optional<std::string> text_field(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Reads one manifest. Nothing when it is not a release manifest this program can use.
bool read_manifest(const std::string& body, const std::string& current, const std::string& target,
                   std::optional<Update>& update) {
    // The false turns exceptions off: malformed text gives a discarded value, which is not an
    // object and ends here. Returning false tells check() to try the next endpoint; true with an
    // empty `update` means there is nothing newer.
    json doc = json::parse(body, nullptr, false);
    if (!doc.is_object()) return false;
    auto version = text_field(doc, "version");
    if (!version) return false;
    auto parsed = parse_semver(*version);
    auto running = parse_semver(current);
    if (!parsed || !running) return false;

    Update u;
    u.current_version = current;
    u.version = *version;
    u.target = target;
    // null counts as absent, while another type than text rejects the manifest. The date below
    // follows the same rule and must also parse.
    if (doc.contains("notes") && !doc["notes"].is_null()) {
        if (!doc["notes"].is_string()) return false;
        u.notes = doc["notes"].get<std::string>();
    }
    if (doc.contains("pub_date") && !doc["pub_date"].is_null()) {
        if (!doc["pub_date"].is_string()) return false;
        u.date = parse_rfc3339(doc["pub_date"].get<std::string>());
        if (!u.date) return false;
    }
    auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object()) return false;

    // Decided before the platform's entry is looked up, so a manifest that is not newer is a valid
    // answer even when it lists nothing for this platform. Build metadata does not count: 1.2.0+5
    // is not newer than 1.2.0.
    if (compare_semver(*parsed, *running) <= 0) {
        update.reset();
        return true;
    }
    auto entry = platforms->find(target);
    if (entry == platforms->end() || !entry->is_object()) return false;
    auto url = text_field(*entry, "url");
    auto signature = text_field(*entry, "signature");
    if (!url || !signature || url->empty()) return false;
    u.download_url = *url;
    u.signature = *signature;
    // `update` is changed only here and in the branch for no newer version; a false return leaves
    // it as it was.
    update = std::move(u);
    return true;
}

// The manifest is not signed: the version an update claims must be the one its signature vouches
// for, and newer than the running one, or an old signed release could be offered as a new one.
Status check_signed_version(const Update& update, const std::string& current, const MinisignKey& key) {
    auto signed_text = signed_version(update.signature, key);
    if (!signed_text) return Status::failure(signed_text.error());
    // Needs no test before use, as signed_version() returns only text that parse_semver() has
    // accepted.
    auto signed_semver = parse_semver(*signed_text);
    auto claimed = parse_semver(update.version);
    auto running = parse_semver(current);
    // Compared by precedence, not as text, so a claim of "2.0.0+a" agrees with a signature for
    // "2.0.0".
    if (!claimed || compare_semver(*signed_semver, *claimed) != 0)
        return Status::failure("The update claims version " + update.version + " but is signed as version " +
                               *signed_text);
    // Running 1.5.0, an old release signed as 1.4.0 stops here if the manifest says 1.4.0, and at
    // the test above if it says 2.0.0.
    if (!running || compare_semver(*signed_semver, *running) <= 0)
        return Status::failure("The update's version " + *signed_text + " is not newer than the running version " +
                               current);
    return Status::success();
}

}  // namespace

Updater::Updater(UpdaterSettings settings, std::string current_version, MinisignKey key)
    : settings_(std::move(settings)), current_version_(std::move(current_version)), key_(key) {}

// Success with an empty `update` means the program is up to date; a failure leaves `update` empty
// too. The first usable manifest settles the result: if its signed version does not hold up, the
// error is returned and later endpoints are not asked.
Status Updater::check(std::optional<Update>& update) const {
    const std::string target = updater_target();
    for (const auto& endpoint : settings_.endpoints) {
        http::Request req;
        req.url = endpoint;
        req.headers = {"Accept: application/json"};
        req.timeout = settings_.timeout;
        // The connection gets the configured time but at most 10 seconds: 30 s becomes 10 s, 5 s
        // stays 5 s.
        req.connect_timeout = std::min(settings_.timeout, std::chrono::milliseconds(10000));
        http::Response res = http::send(req);
        if (!res.error.empty() || res.status < 200 || res.status > 299) continue;
        if (!read_manifest(res.body, current_version_, target, update)) continue;
        if (!update) return Status::success();
        Status signed_ok = check_signed_version(*update, current_version_, key_);
        if (!signed_ok.ok()) update.reset();
        return signed_ok;
    }
    update.reset();
    return Status::failure(kInvalidReleaseJson);
}

// `body` is replaced only on success. Nothing is verified here; the bytes mean nothing until
// install() has checked them.
Status Updater::download(const Update& update, std::string& body, const ChunkCallback& on_chunk) const {
    http::Request req;
    req.url = update.download_url;
    req.headers = {"Accept: application/octet-stream"};
    req.connect_timeout = std::min(settings_.timeout, std::chrono::milliseconds(10000));
    // The configured time goes to the stall limit, and no limit for the whole request is set as in
    // check(), since an archive can take far longer than a manifest.
    req.stall_timeout = settings_.timeout;
    req.on_chunk = on_chunk;
    http::Response res = http::send(req);
    if (!res.error.empty()) return Status::failure(res.error);
    if (res.status < 200 || res.status > 299)
        return Status::failure("Download request failed with status: " + http::status_text(res.status, res.reason));
    body = std::move(res.body);
    return Status::success();
}

Status Updater::install(const Update& update, std::string_view archive) const {
    // Comes before the archive is parsed or a folder is made. Both checks read the same signature,
    // so the version accepted next belongs to exactly these bytes.
    if (Status st = verify_minisign(archive, update.signature, key_); !st.ok()) return st;
    if (Status st = check_signed_version(update, current_version_, key_); !st.ok()) return st;
    const fs::path install_dir = settings_.install_dir;
    // A bare name such as "app" has no parent path, and the staging folder is made in that parent.
    if (install_dir.empty() || !install_dir.has_parent_path())
        return Status::failure("The install folder of this program is not known");

    // Unpack next to the install folder, so the swap is a rename on one file system.
    std::string pattern = (install_dir.parent_path() / ("." + install_dir.filename().string() + ".update-XXXXXX")).string();
    // mkdtemp() replaces the X's in the string itself, so `pattern` holds the real folder name
    // afterwards. It reserves a name no other update is using.
    if (!mkdtemp(pattern.data()))
        return Status::failure("Could not create the update folder next to " + install_dir.string() + ": " +
                               std::strerror(errno));
    const fs::path staging = pattern;
    std::error_code ec;
    fs::remove(staging, ec);  // unpack_archive creates it afresh
    // unpack_archive() removes its own folder when it fails; the failures after this point have to
    // remove `staging` themselves.
    if (Status st = unpack_archive(archive, staging); !st.ok()) return st;

    // Refuse a bundle without the program: the restart would have nothing to start.
    if (!settings_.program.empty()) {
        // For the program "/opt/app/bin/run" in "/opt/app" this is "bin/run", looked for at the
        // same place in the new bundle. A path starting with ".." means the program lives outside
        // the install folder, so the archive is not expected to hold it.
        auto rel = settings_.program.lexically_relative(install_dir);
        if (!rel.empty() && *rel.begin() != "..") {
            fs::path fresh_program = staging / rel;
            if (!fs::is_regular_file(fresh_program, ec) || access(fresh_program.c_str(), X_OK) != 0) {
                fs::remove_all(staging, ec);
                return Status::failure("The update archive does not hold the program " + rel.string());
            }
        }
    }
    if (Status st = swap_in(staging, install_dir); !st.ok()) {
        fs::remove_all(staging, ec);
        return st;
    }
    return Status::success();
}

// Settings that are not an object become an empty one, so the lookups in build() work and it
// reports the missing endpoints.
void UpdaterService::start(App& app, const json& settings) {
    settings_ = settings.is_object() ? settings : json::object();
    version_ = app.config().package.version;
    // Recorded now, before an installation moves the program's folder.
    (void)program_path();
    (void)program_arguments();
}

// Makes an Updater from the stored settings and returns the first thing that prevents it;
// `updater` is set only on success.
Status UpdaterService::build(std::optional<Updater>& updater) const {
    UpdaterSettings s;
    if (auto it = settings_.find("endpoints"); it != settings_.end() && it->is_array())
        for (const auto& e : *it)
            if (e.is_string() && !e.get<std::string>().empty()) s.endpoints.push_back(e.get<std::string>());
    if (s.endpoints.empty()) return Status::failure("Updater does not have any endpoints set.");
    s.pubkey = settings_.value("pubkey", std::string());
    // Builds from source have no maker's key: they say so instead of failing on the empty text.
    if (s.pubkey.find_first_not_of(" \t\r\n") == std::string::npos) return Status::failure(kUpdatesOff);
    auto key = parse_minisign_public_key(s.pubkey);
    if (!key) return Status::failure("The updater public key in the configuration is not a minisign public key");
    s.program = program_path();
    // Without a configured folder, the one holding the program is taken as the bundle:
    // "/opt/app/run" gives "/opt/app", and the whole of it is replaced by an update.
    s.install_dir = settings_.contains("installDir") && settings_["installDir"].is_string()
                        ? fs::path(settings_["installDir"].get<std::string>())
                        : s.program.parent_path();
    // A timeout that is missing, zero, negative or not an integer leaves the default of
    // UpdaterSettings. The sign is tested on the signed value, before the conversion to unsigned.
    if (settings_.contains("timeout") && settings_["timeout"].is_number_integer() &&
        settings_["timeout"].get<std::int64_t>() > 0)
        s.timeout = std::chrono::milliseconds(settings_["timeout"].get<std::uint64_t>());
    updater.emplace(std::move(s), version_, *key);
    return Status::success();
}

std::unique_ptr<Service> make_updater_service() { return std::make_unique<UpdaterService>(); }

}  // namespace framework
