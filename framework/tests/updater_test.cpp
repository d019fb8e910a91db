/*
 * Covers the steps of a self-update, from comparing versions and reading release dates to checking
 * signatures, unpacking an archive, swapping folders and starting the new program. Signatures are
 * made by the real minisign command, which must be installed, and archives are built in memory
 * with libarchive so that they can hold hostile entries. The last test joins the pieces: it signs
 * an archive, installs it over an older bundle in a child process and reads what the restarted
 * program wrote. Tests that touch the disk work in their own temporary folders.
 */
#include "framework/process.hpp"
#include "framework/services/updater.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace framework {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// expected text fails instead of throwing.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before a command or another reader opens it.
    std::ofstream(p, std::ios::binary) << text;
}

fs::path temp_dir(const char* tag) {
    std::string pattern = (fs::temp_directory_path() / (std::string("wexly-") + tag + "-XXXXXX")).string();
    // mkdtemp writes the chosen name into the string's own buffer, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Input comes from /dev/null so that a command asking a question gets end of file instead of
// hanging the test. The result is the raw status from system(), which callers just compare with 0.
int sh(const std::string& cmd) { return std::system((cmd + " </dev/null >/dev/null 2>&1").c_str()); }

// Two key pairs made with the minisign CLI for this run.
struct Keys {
    // Initialised before the constructor body runs, so the folder exists when minisign is started
    // in it.
    fs::path dir = temp_dir("keys");
    Keys() {
        // -W makes keys without a password, which lets sign() run later without a prompt.
        for (auto name : {"a", "b"})
            if (sh("cd " + dir.string() + " && minisign -G -W -f -p " + name + ".pub -s " + name + ".key") != 0)
                throw std::runtime_error("minisign -G failed");
    }
    ~Keys() { fs::remove_all(dir); }
    // Returns the whole file: a comment line followed by the key line.
    std::string pub(const char* name) const { return read_text(dir / (std::string(name) + ".pub")); }
    // Signs `data` with key `name`; `legacy` makes the unhashed "Ed" form.
    std::string sign(const std::string& data, const char* name, bool legacy = false,
                     const std::string& trusted = "release") const {
        // The same two file names are reused by successive calls, so the signature is handed back
        // as text and not as a path.
        write_text(dir / "data", data);
        // The trusted comment stands in single quotes on the shell command line and so must not
        // contain one itself.
        std::string cmd = "cd " + dir.string() + " && minisign -S " + (legacy ? "-l " : "") + "-s " + name +
                          ".key -m data -x data.sig -t '" + trusted + "'";
        if (sh(cmd) != 0) throw std::runtime_error("minisign -S failed");
        return read_text(dir / "data.sig");
    }
};

std::string base64(const std::string& text) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit digits. The casts keep
        // bytes from 0x80 up from being sign-extended into the upper bits.
        unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += abc[(v >> s) & 63];
    }
    // One or two bytes are left over and are padded to four characters: "a" gives "YQ==" and "ab"
    // gives "YWI=".
    if (i < text.size()) {
        unsigned v = (unsigned char)text[i] << 16 | (i + 1 < text.size() ? (unsigned char)text[i + 1] << 8 : 0);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < text.size() ? abc[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

TEST(SemVer, ParsesStrictlyAndOrdersByPrecedence) {
    // Exactly three numbers are required, without a leading "v", spaces or leading zeros, and a
    // "-" or "+" must be followed by something.
    for (auto bad : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+", " 1.2.3"})
        EXPECT_FALSE(parse_semver(bad)) << bad;
    struct Case { const char* a; const char* b; int order; };
    // Numeric parts compare as numbers, so 0.10.0 is above 0.9.9 and pre-release 2 is below 10. A
    // pre-release ranks below its release, a number below a word, a longer list above its own
    // beginning, and build data does not count.
    const Case cases[] = {
        {"0.4.1", "0.4.1", 0},          {"0.4.2", "0.4.1", 1},           {"0.10.0", "0.9.9", 1},
        {"1.0.0", "0.99.99", 1},        {"0.4.1-beta.1", "0.4.1", -1},   {"0.4.1-alpha", "0.4.1-beta", -1},
        {"0.4.1-2", "0.4.1-10", -1},    {"0.4.1-alpha.1", "0.4.1-alpha", 1}, {"0.4.1-1", "0.4.1-a", -1},
        {"0.4.1+build.7", "0.4.1", 0},  {"0.4.0", "0.4.1", -1},
    };
    for (const auto& k : cases) {
        auto a = parse_semver(k.a), b = parse_semver(k.b);
        ASSERT_TRUE(a && b) << k.a << " " << k.b;
        int c = compare_semver(*a, *b);
        // Reduces the result to -1, 0 or 1, so compare_semver is free to return any positive or
        // negative number.
        EXPECT_EQ((c > 0) - (c < 0), k.order) << k.a << " vs " << k.b;
    }
}

TEST(Rfc3339, ReadsDateTimeFractionAndOffset) {
    auto d = parse_rfc3339("2025-03-04T09:05:07.123456789-05:30");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->year, 2025);
    // The hour stays as written and is not shifted to UTC; the offset is kept beside it, here
    // -(18000 + 1800) = -19800 seconds.
    EXPECT_EQ(d->hour, 9);
    EXPECT_EQ(d->nanosecond, 123456789u);
    EXPECT_EQ(d->offset_seconds, -(5 * 3600 + 30 * 60));
    auto z = parse_rfc3339("2024-02-29T23:59:59Z");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->offset_seconds, 0);
    EXPECT_EQ(z->nanosecond, 0u);
    // The fraction is scaled to nine digits: ".5" means 500000000 ns, not 5.
    EXPECT_EQ(parse_rfc3339("2025-01-01T00:00:00.5+01:00")->nanosecond, 500000000u);
    // The day is checked against the year: 29 February passes above for 2024 and fails here for
    // 2023. An offset is required and needs its colon, and nothing may follow it.
    for (auto bad : {"", "2025-03-04", "2025-03-04T09:05:07", "2025-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
                     "2025-03-04T24:00:00Z", "2025-03-04T09:05:07.Z", "2025-03-04T09:05:07+0100",
                     "2025-03-04T09:05:07Zjunk", "yesterday"})
        EXPECT_FALSE(parse_rfc3339(bad)) << bad;
}

TEST(Minisign, ReadsPublicKeysInEachForm) {
    Keys keys;
    std::string file = keys.pub("a");
    // Dropping the comment line leaves the bare key line, the second accepted form; the third is
    // the whole file in base64.
    std::string line = file.substr(file.find('\n') + 1);
    auto k1 = parse_minisign_public_key(file);
    auto k2 = parse_minisign_public_key(line);
    auto k3 = parse_minisign_public_key(base64(file));
    ASSERT_TRUE(k1 && k2 && k3);
    EXPECT_EQ(k1->public_key, k2->public_key);
    EXPECT_EQ(k1->key_id, k3->key_id);
    // 152 characters are 38 groups of four, which corresponds to a key file of 112 to 114 bytes.
    EXPECT_EQ(base64(file).size(), 152u);
    for (auto bad : {"", "garbage", "dW50cnVzdGVkIGNvbW1lbnQ6IG5vdGhpbmcK", "RWQ3B8sfuCa3YWit"})
        EXPECT_FALSE(parse_minisign_public_key(bad)) << bad;
}

TEST(Minisign, VerifiesBothFormsAndRefusesEveryForgery) {
    Keys keys;
    auto key = *parse_minisign_public_key(keys.pub("a"));
    const std::string data = "the update archive bytes";
    const std::string hashed = keys.sign(data, "a");
    const std::string legacy = keys.sign(data, "a", true);
    const std::string other = keys.sign(data, "b");
    std::string edited = hashed;
    // 24 is the length of the searched text. Including "release" in the search matters, since the
    // first line, "untrusted comment: ...", also contains "trusted comment: ". The data signature
    // stays valid, so this edit is caught only if the comment is verified too.
    edited.replace(edited.find("trusted comment: release"), 24, "trusted comment: released");
    std::string flipped = hashed;
    auto sig_line = flipped.find('\n') + 1;
    // The line starts with 2 bytes of algorithm and 8 bytes of key id, which fill the first 13
    // characters and part of the next. Character 20 therefore lies in the signature proper, and
    // the expected error is a failed check, not another key. Choosing between A and B guarantees a
    // real change.
    flipped[sig_line + 20] = flipped[sig_line + 20] == 'A' ? 'B' : 'A';

    struct Case { std::string name, data, signature, error; };
    // An empty error means the signature is accepted. A signature by another key has its own
    // error, while changed data and unreadable signatures share one.
    const Case cases[] = {
        {"prehashed", data, hashed, ""},
        {"prehashed as base64", data, base64(hashed), ""},
        {"legacy", data, legacy, ""},
        {"changed data", data + "!", hashed, kSignatureFailed},
        {"changed data, legacy", "x" + data, legacy, kSignatureFailed},
        {"other key", data, other, kSignatureOtherKey},
        {"edited trusted comment", data, edited, kSignatureFailed},
        {"damaged signature", data, flipped, kSignatureFailed},
        {"garbage", data, "not a signature", kSignatureFailed},
        {"empty", data, "", kSignatureFailed},
        {"base64 garbage", data, base64("untrusted comment: x\nAAAA\n"), kSignatureFailed},
    };
    for (const auto& k : cases) EXPECT_EQ(verify_minisign(k.data, k.signature, key).error, k.error) << k.name;
}

TEST(Minisign, SignedVersionComesFromTheVerifiedTrustedComment) {
    Keys keys;
    auto key = *parse_minisign_public_key(keys.pub("a"));
    struct Case { std::string trusted; std::string version; std::string error; };
    // The version is taken from "wexly <version>" or from a tab-separated "version:" field. A
    // version that merely appears in a file name, as in the third case, does not count.
    const Case cases[] = {
        {"wexly 0.5.0", "0.5.0", ""},
        {"version:1.2.3-beta.1\tfile:wexly.tar.gz", "1.2.3-beta.1", ""},
        {"timestamp:1700000000\tfile:wexly-0.5.0.tar.gz", "", kSignatureWithoutVersion},
        {"release", "", kSignatureWithoutVersion},
    };
    for (const auto& k : cases) {
        auto v = signed_version(keys.sign("data", "a", false, k.trusted), key);
        EXPECT_EQ(v.error(), k.error) << k.trusted;
        // The value is read only on success, since a refused signature has none.
        if (v) EXPECT_EQ(*v, k.version) << k.trusted;
    }
    std::string edited = keys.sign("data", "a", false, "wexly 0.1.0");
    // Raises the version in the comment without signing again; both texts are 11 characters long.
    // The refusal shows that the comment is verified before its version is believed.
    edited.replace(edited.find("wexly 0.1.0"), 11, "wexly 9.9.9");
    EXPECT_EQ(signed_version(edited, key).error(), kSignatureFailed);
    EXPECT_EQ(signed_version(keys.sign("data", "b", false, "wexly 0.5.0"), key).error(), kSignatureOtherKey);
}

// Builds a gzip tar archive entry by entry, including entries no tar tool would write.
struct Entry {
    std::string name;
    char type = 'f';  // 'f' file, 'd' folder, 'l' symbolic link, 'h' hard link, 'p' fifo
    std::string content;  // file content or link target
    // Octal, and may include the special bits: 04755 adds setuid and 02755 setgid.
    int mode = 0644;
};

std::string make_archive(const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // A fixed 1 MiB buffer has to hold the whole compressed archive, so test contents must stay
    // small.
    std::vector<char> buf(1 << 20);
    size_t used = 0;
    archive_write_open_memory(a, buf.data(), buf.size(), &used);
    for (const auto& e : entries) {
        archive_entry* en = archive_entry_new();
        // The name is stored as given, which is how "../" and absolute paths get into the archive.
        archive_entry_set_pathname(en, e.name.c_str());
        archive_entry_set_perm(en, e.mode);
        switch (e.type) {
            case 'd': archive_entry_set_filetype(en, AE_IFDIR); break;
            case 'l': archive_entry_set_filetype(en, AE_IFLNK); archive_entry_set_symlink(en, e.content.c_str()); break;
            // A hard link is a regular entry that names its target and carries no data of its own.
            case 'h': archive_entry_set_filetype(en, AE_IFREG); archive_entry_set_hardlink(en, e.content.c_str()); break;
            case 'p': archive_entry_set_filetype(en, AE_IFIFO); break;
            // The size goes into the tar header, so it must be set before the header is written.
            default: archive_entry_set_filetype(en, AE_IFREG); archive_entry_set_size(en, e.content.size());
        }
        archive_write_header(a, en);
        if (e.type == 'f') archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(en);
    }
    // Closing writes out the remaining compressed data and the end of the archive, so `used` is
    // final only after this call.
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buf.data(), used);
}

TEST(UpdateArchive, UnpacksFilesFoldersAndInnerLinks) {
    fs::path root = temp_dir("unpack");
    // "share" has no entry of its own, so unpacking must create it. The target of "bin/up"
    // contains ".." yet stays inside, since it is resolved from bin/. The hard link's target is
    // given from the top of the archive, not from the link's folder.
    auto archive = make_archive({{"bin", 'd', "", 0755},
                                 {"bin/wexly-desktop", 'f', "#!/bin/sh\n", 0755},
                                 {"share/notes.txt", 'f', "v2"},
                                 {"share/link", 'l', "notes.txt"},
                                 {"bin/up", 'l', "../share/notes.txt"},
                                 {"share/hard", 'h', "share/notes.txt"}});
    ASSERT_TRUE(unpack_archive(archive, root / "out").ok());
    EXPECT_EQ(read_text(root / "out/share/link"), "v2");
    EXPECT_EQ(read_text(root / "out/bin/up"), "v2");
    EXPECT_EQ(read_text(root / "out/share/hard"), "v2");
    // The execute permission has to survive unpacking, or the program could not be started.
    EXPECT_EQ(access((root / "out/bin/wexly-desktop").c_str(), X_OK), 0);
    fs::remove_all(root);
}

TEST(UpdateArchive, RefusesEntriesLeavingTheTargetAndDamagedArchives) {
    fs::path root = temp_dir("refuse");
    // Half of these compressed bytes serve as the truncated case below, so the archive starts out
    // valid and breaks off midway.
    const std::string good = make_archive({{"a.txt", 'f', std::string(50000, 'x')}, {"b.txt", 'f', "b"}});
    struct Case { std::string name; std::string archive; };
    // The first case puts a harmless file ahead of the bad entry, so a refusal can come after
    // unpacking has begun.
    const Case cases[] = {
        {"dot-dot path", make_archive({{"ok.txt", 'f', "1"}, {"../escape.txt", 'f', "x"}})},
        {"inner dot-dot", make_archive({{"a/../../escape.txt", 'f', "x"}})},
        {"absolute path", make_archive({{(root / "abs.txt").string(), 'f', "x"}})},
        {"absolute link", make_archive({{"l", 'l', "/etc/passwd"}})},
        {"link leaving", make_archive({{"d/l", 'l', "../../escape"}})},
        {"hard link leaving", make_archive({{"h", 'h', "../escape.txt"}})},
        {"fifo", make_archive({{"p", 'p', ""}})},
        {"setuid file", make_archive({{"run", 'f', "#!/bin/sh\n", 04755}})},
        {"setgid file", make_archive({{"run", 'f', "#!/bin/sh\n", 02755}})},
        // Each link stays inside on its own; "b/l2" goes through "b/l1" (the top) and one level up.
        {"link chain leaving", make_archive({{"b", 'd', "", 0755}, {"b/l1", 'l', ".."}, {"b/l2", 'l', "l1/.."}})},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not an archive", "just some bytes that are no gzip"},
        {"empty archive", make_archive({})},
    };
    for (const auto& k : cases) {
        Status st = unpack_archive(k.archive, root / "out");
        EXPECT_FALSE(st.ok()) << k.name;
        // A refusal leaves no half-filled target behind. The shared target name also relies on
        // this, as the next case starts without the folder.
        EXPECT_FALSE(fs::exists(root / "out")) << k.name;
    }
    EXPECT_FALSE(fs::exists(root.parent_path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(root / "abs.txt"));
    fs::remove_all(root);
}

TEST(UpdateArchive, SwapPutsTheNewBundleInPlaceAndRemovesTheOld) {
    fs::path root = temp_dir("swap");
    fs::create_directories(root / "app");
    write_text(root / "app/old.txt", "old");
    fs::create_directories(root / "fresh");
    write_text(root / "fresh/new.txt", "new");
    ASSERT_TRUE(swap_in(root / "fresh", root / "app").ok());
    EXPECT_EQ(read_text(root / "app/new.txt"), "new");
    // The old file is gone, so the folder was replaced as a whole and not merged with the new one.
    EXPECT_FALSE(fs::exists(root / "app/old.txt"));
    EXPECT_FALSE(fs::exists(root / "fresh"));
    fs::remove_all(root);
}

TEST(UpdateInstall, SwapsTheBundleAndTheRestartedProgramIsTheNewVersion) {
    Keys keys;
    fs::path root = temp_dir("restart");
    fs::path app = root / "app";
    fs::create_directories(app);
    // The script writes the content of the version.txt beside it, followed by its arguments, to
    // the file named by PROBE_OUT. The output thus tells which bundle ran and how it was started.
    const std::string script = "#!/bin/sh\necho \"$(cat \"$(dirname \"$0\")/version.txt\") $*\" > \"$PROBE_OUT\"\n";
    write_text(app / "run", script);
    fs::permissions(app / "run", fs::perms::owner_all);
    write_text(app / "version.txt", "0.4.1");
    const std::string archive = make_archive({{"run", 'f', script, 0755}, {"version.txt", 'f', "0.5.0"}});

    UpdaterSettings settings;
    settings.install_dir = app;
    settings.program = app / "run";
    Updater updater(settings, "0.4.1", *parse_minisign_public_key(keys.pub("a")));
    Update update;
    update.version = "0.5.0";
    // The archive is good but signed with key "b", while the updater holds key "a".
    update.signature = keys.sign(archive, "b");
    EXPECT_EQ(updater.install(update, archive).error, kSignatureOtherKey);
    EXPECT_EQ(read_text(app / "version.txt"), "0.4.1");

    // Without the program the new bundle could not be started: refused, nothing replaced.
    const std::string no_program = make_archive({{"version.txt", 'f', "0.5.0"}});
    // Signature and version are both right here, so the refusal comes from the content of the
    // archive.
    update.signature = keys.sign(no_program, "a", false, "wexly 0.5.0");
    EXPECT_FALSE(updater.install(update, no_program).ok());
    EXPECT_EQ(read_text(app / "version.txt"), "0.4.1");

    // Signed as an older release than the one the update claims to be: refused.
    update.signature = keys.sign(archive, "a", false, "wexly 0.4.0");
    EXPECT_EQ(updater.install(update, archive).error, "The update claims version 0.5.0 but is signed as version 0.4.0");
    EXPECT_EQ(read_text(app / "version.txt"), "0.4.1");

    update.signature = keys.sign(archive, "a", false, "wexly 0.5.0");
    const fs::path out = root / "out.txt";
    // Set before the fork so that the child and the script it turns into inherit it.
    setenv("PROBE_OUT", out.c_str(), 1);
    // Starting the program replaces the calling process, so this happens in a child and the test
    // runner lives on. Exit code 3 means the installation failed and 4 that the program could not
    // be started. _exit ends the child without running the exit handlers copied from the parent.
    pid_t pid = fork();
    if (pid == 0) {
        // As the program does after an installation: swap, then start the program's path again.
        if (!updater.install(update, archive).ok()) _exit(3);
        // "run" takes the place of the program name, so the script sees just "--restarted" among
        // its arguments.
        exec_program(settings.program, {"run", "--restarted"});
        _exit(4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_text(out), "0.5.0 --restarted\n");
    // Two entries mean that no unpacking folder and no copy of the old bundle remain beside the
    // app.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);  // app, out.txt
    fs::remove_all(root);
}

}  // namespace
}  // namespace framework
