// minisign signatures on libsodium: Ed25519 over the data ("Ed", legacy) or over its BLAKE2b-512
// hash ("ED"), and a global Ed25519 signature over the signature and the trusted comment.

#include "framework/services/updater.hpp"

#include <sodium.h>

#include <cstring>

namespace framework {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space is part of the prefix. The text after it is signed byte for byte, so a space
// left in front of it would make the global signature fail.
constexpr std::string_view kTrusted = "trusted comment: ";

// sodium_init() returns 1 when the library was initialised before, hence the test for >= 0. The
// static makes the call happen once, also with several threads.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Decodes standard, padded base64. The whole trimmed text must be consumed: libsodium stops at the
// first foreign character and reports where, so a line break in the middle gives nothing.
std::optional<std::string> base64_decode(std::string_view text) {
    text = trim(text);
    // Four characters make three bytes; the extra 3 covers a last incomplete group. A 56-character
    // key line gets room for 45 bytes and uses 42.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

// The lines are views into `text`, which must outlive them. Empty lines are kept, so positions
// stay true to the file, while a final newline adds no line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

// A minisign file given as is or as the base64 text of the file.
std::optional<std::string> file_text(std::string_view text) {
    text = trim(text);
    if (text.substr(0, kUntrusted.size()) == kUntrusted) return std::string(text);
    auto decoded = base64_decode(text);
    // Decoding alone proves little, since many plain words are valid base64; the comment prefix
    // decides whether this is a minisign file.
    if (decoded && std::string_view(*decoded).substr(0, kUntrusted.size()) == kUntrusted) return decoded;
    return std::nullopt;
}

std::optional<MinisignKey> key_from_line(std::string_view line) {
    auto raw = base64_decode(line);
    // The 42 bytes are the algorithm "Ed" (2), the key id (8) and the Ed25519 public key (32),
    // copied out below from offsets 2 and 10.
    if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return std::nullopt;
    MinisignKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.public_key.data(), raw->data() + 10, 32);
    return key;
}

}  // namespace

std::optional<MinisignKey> parse_minisign_public_key(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    // The key line alone is tried first. A whole key file cannot pass as one, because the ":" of
    // its comment is not base64; its key is on the second line.
    if (auto key = key_from_line(text)) return key;
    auto file = file_text(text);
    if (!file) return std::nullopt;
    auto lines = lines_of(*file);
    if (lines.size() < 2) return std::nullopt;
    return key_from_line(lines[1]);
}

namespace {

// A signature file taken apart, its trusted comment verified against `key`.
struct SignatureParts {
    // "Ed" or "ED", as verified_parts() lets no other value through; verify_minisign() chooses by
    // it what was signed.
    std::string alg;
    std::string signature;  // the 64 signature bytes
    std::string trusted_comment;
};

// Does the part of the verification that needs no data, shared by verify_minisign() and
// signed_version(). Success vouches for the trusted comment and its tie to the signature, not yet
// for any archive.
Expected<SignatureParts> verified_parts(std::string_view text, const MinisignKey& key) {
    const Failure failed = fail(kSignatureFailed);
    if (!sodium_ready()) return failed;
    auto file = file_text(text);
    if (!file) return failed;
    auto lines = lines_of(*file);
    // The four lines are the untrusted comment, the signature, the trusted comment and the global
    // signature. More lines are ignored.
    if (lines.size() < 4 || lines[2].substr(0, kTrusted.size()) != kTrusted) return failed;
    auto sig = base64_decode(lines[1]);
    auto global = base64_decode(lines[3]);
    // 74 bytes are the algorithm (2), the key id (8) and the signature (64). The global signature
    // is the bare 64 bytes.
    if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES) return failed;
    SignatureParts parts;
    parts.alg = sig->substr(0, 2);
    if (parts.alg != "Ed" && parts.alg != "ED") return failed;
    // Compared before the signature is checked, so that a release signed with a different key gets
    // its own message instead of the general failure.
    if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0) return fail(kSignatureOtherKey);
    parts.signature = sig->substr(10);
    parts.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    // The global signature covers the 64 signature bytes followed by the comment without its
    // prefix. This ties the comment to one signature: a version taken from another release's
    // comment would not verify.
    std::string trusted = parts.signature + parts.trusted_comment;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(trusted.data()), trusted.size(),
                                    key.public_key.data()) != 0)
        return failed;
    return parts;
}

}  // namespace

Status verify_minisign(std::string_view data, std::string_view signature, const MinisignKey& key) {
    auto parts = verified_parts(signature, key);
    if (!parts) return Status::failure(parts.error());
    const auto* signature_bytes = reinterpret_cast<const unsigned char*>(parts->signature.data());
    int verified;
    if (parts->alg == "ED") {
        // An unkeyed BLAKE2b hash at its full length of 64 bytes; a shorter one would be a
        // different hash, and the signature would not match.
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
        verified = crypto_sign_verify_detached(signature_bytes, hash, sizeof hash, key.public_key.data());
    } else {
        verified = crypto_sign_verify_detached(signature_bytes, reinterpret_cast<const unsigned char*>(data.data()),
                                               data.size(), key.public_key.data());
    }
    return verified == 0 ? Status::success() : Status::failure(kSignatureFailed);
}

// Returns the first word of the trusted comment that is a semantic version, with or without
// "version:" before it. From "timestamp:1700000000 file:app.tar.gz version:1.4.0" the first two
// words do not parse and the result is "1.4.0".
Expected<std::string> signed_version(std::string_view signature, const MinisignKey& key) {
    auto parts = verified_parts(signature, key);
    if (!parts) return fail(parts.error());
    std::string_view comment = parts->trusted_comment;
    while (!comment.empty()) {
        auto start = comment.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        comment.remove_prefix(start);
        auto word = comment.substr(0, comment.find_first_of(" \t"));
        // Taking the word off here, before it is examined, moves the loop on whatever the word
        // turns out to be.
        comment.remove_prefix(word.size());
        if (word.substr(0, 8) == "version:") word.remove_prefix(8);
        if (parse_semver(word)) return std::string(word);
    }
    return fail(kSignatureWithoutVersion);
}

}  // namespace framework
