// The embedded file table: packing, lookup, decompression and the serving rules, over the fixture
// folder tests/fixture packed at build time the way web/dist is.

#include "bundle/assets.hpp"
#include "bundle/context.hpp"
#include "framework/assets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Declared as arrays so that each name stands for an address; the distance between the two is the
// table's length.
extern "C" const std::uint8_t wexly_fixture_assets_begin[];
extern "C" const std::uint8_t wexly_fixture_assets_end[];

namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> fixture_table() {
    return {wexly_fixture_assets_begin, static_cast<std::size_t>(wexly_fixture_assets_end - wexly_fixture_assets_begin)};
}

// Built once and shared by the tests, which only read it. A test that needs damaged data works on
// a copy of the bytes.
const bundle::PackedAssets& fixture() {
    static const bundle::PackedAssets table(fixture_table());
    return table;
}

// Binary mode keeps the bytes as they are on disk, so they can be compared with the decompressed
// text.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pins how a request path is turned into a key. The cases show the exact key, then the path with
// ".html" or "/index.html" added, and the entry page when none of these exists. "/docs" has files
// below it but no page of its own, so it gets the entry page, while "/guide" finds
// "/guide/index.html".
TEST(EmbeddedFiles, RequestPathsServeTheRightKeyWithItsContentType) {
    struct Case {
        std::string path, key, type;
    };
    const std::string html = "text/html; charset=utf-8", js = "text/javascript; charset=utf-8";
    // Percent escapes are decoded, as "%63" for "c" shows, yet an escaped slash does not act as a
    // path separator: "/assets%2Fchunk-AB12CD.js" ends at the entry page.
    const std::vector<Case> cases = {
        {"/", "/index.html", html},
        {"", "/index.html", html},
        {"/dashboard", "/index.html", html},
        {"/docs/", "/index.html", html},
        {"/docs", "/index.html", html},
        {"/docs/editor.jpg", "/docs/editor.jpg", "image/jpeg"},
        {"/assets/chunk-AB12CD.js", "/assets/chunk-AB12CD.js", js},
        {"/assets/chunk-AB12CD.js/", "/assets/chunk-AB12CD.js", js},
        {"/Assets/chunk-AB12CD.js", "/index.html", html},   // keys differ in case: not found
        {"/assets/%63hunk-AB12CD.js", "/assets/chunk-AB12CD.js", js},
        {"/about", "/about.html", html},                    // path + ".html"
        {"/guide", "/guide/index.html", html},              // path + "/index.html"
        {"/guide/", "/guide/index.html", html},
        {"/assets/sqlite.wasm", "/assets/sqlite.wasm", "application/wasm"},
        {"/manifest.json", "/manifest.json", "application/json"},
        {"/empty.txt", "/empty.txt", "text/plain; charset=utf-8"},
        // Nothing outside the keys is reachable: all of these get the entry page.
        {"/assets%2Fchunk-AB12CD.js", "/index.html", html},
        {"/assets%2fchunk-AB12CD.js", "/index.html", html},
        {"/assets/../about.html", "/index.html", html},
        {"/%2e%2e/%2e%2e/etc/passwd", "/index.html", html},
        {"/about%00.html", "/index.html", html},
        {"/" + std::string(100000, 'a'), "/index.html", html},
        {"/%zz", "/index.html", html},
    };
    for (const auto& c : cases) {
        framework::AssetResponse r = framework::serve_asset(&fixture(), c.path);
        // One of the paths is 100001 characters long, so failure messages show at most the first
        // 60.
        std::string shown = c.path.substr(0, 60);
        // An unknown path also answers 200, because it receives the entry page and not an error.
        EXPECT_EQ(r.status, 200) << shown;
        EXPECT_EQ(r.key, c.key) << shown;
        EXPECT_EQ(r.content_type, c.type) << shown;
        EXPECT_EQ(r.headers["Content-Type"], c.type) << shown;
    }
}

// Walks the source folder and not the table, so a file the packer left out is noticed by its
// missing key.
TEST(EmbeddedFiles, EveryStoredStreamDecompressesToTheSourceFile) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(WEXLY_FIXTURE_DIR)) {
        if (!entry.is_regular_file()) continue;
        // Must form keys as the packing tool does: the path below the folder, with forward slashes
        // and a leading "/", as in "/docs/editor.jpg".
        std::string key = "/" + entry.path().lexically_relative(WEXLY_FIXTURE_DIR).generic_string();
        files.push_back(key);
        auto plain = fixture().get(key);
        ASSERT_TRUE(plain) << key;
        EXPECT_EQ(*plain, read_file(entry.path())) << key;
    }
    // The loop proves that no file is missing; equal counts then prove that the table holds no
    // extra keys.
    EXPECT_EQ(fixture().size(), files.size());
    // An empty file has to come back as an empty string, which differs from the empty optional
    // that means "not found" or "damaged".
    EXPECT_EQ(fixture().get("/empty.txt"), std::string());
    // Every file is stored compressed, also where brotli makes it larger (random bytes).
    auto stored = fixture().lookup("/docs/editor.jpg");
    ASSERT_TRUE(stored);
    EXPECT_GT(stored->size(), read_file(fs::path(WEXLY_FIXTURE_DIR) / "docs/editor.jpg").size());
    EXPECT_FALSE(fixture().lookup("/missing.js"));
    EXPECT_FALSE(fixture().lookup("index.html"));  // keys begin with "/"
}

// The packer hashes only keys ending in ".js", and the fixture has one. The digest covers the
// plain text, so editing that script means updating the expected value here.
TEST(EmbeddedFiles, ScriptHashesNameEachScriptsDigest) {
    auto hashes = fixture().script_hashes();
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0], "'sha256-PKBZ84u4+kS8MFnXFBcagJW0cCWT89GwXCs8vl9xD9w='");
}

TEST(EmbeddedFiles, DamagedStreamsAndMissingEntryPagesAnswerErrorPages) {
    // One byte of a stored stream changed: that file answers 500; the others still serve.
    std::vector<std::uint8_t> copy(fixture_table().begin(), fixture_table().end());
    auto stored = fixture().lookup("/index.html");
    ASSERT_TRUE(stored);
    // The copy has the same layout as the original, so an offset measured in the original table
    // finds the stream in the copy.
    std::size_t at = static_cast<std::size_t>(stored->data() - fixture_table().data());
    // XOR with a non-zero value changes each byte of this stream. Header, entries and keys stay
    // intact, so the table still loads and the key is still found; only decompression fails.
    for (std::size_t i = 0; i < stored->size(); ++i) copy[at + i] ^= 0x5a;
    // Reads the vector's bytes in place, so the vector must stay alive and unchanged while this
    // table is used.
    bundle::PackedAssets damaged(copy);
    EXPECT_FALSE(damaged.get("/index.html"));
    EXPECT_EQ(framework::serve_asset(&damaged, "/").status, 500);
    // This path leads to "/about.html", whose stream was not touched.
    EXPECT_EQ(framework::serve_asset(&damaged, "/about").status, 200);

    // A cut-off table, a foreign one and an empty one read as empty: every path answers 404.
    std::vector<std::uint8_t> cut(copy.begin(), copy.begin() + 100);
    // Longer than the 48-byte header, so it gets past the size test and is turned away by the
    // magic. The cut table has the right magic but claims more entries than 100 bytes can hold, at
    // 32 bytes each.
    const std::vector<std::uint8_t> junk(64, 0x41);
    for (const auto& bytes : {cut, junk, std::vector<std::uint8_t>{}}) {
        bundle::PackedAssets table(bytes);
        EXPECT_EQ(table.size(), 0u);
        framework::AssetResponse r = framework::serve_asset(&table, "/");
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
        // Even without any packed file the answer carries an HTML body to display.
        EXPECT_FALSE(r.body.empty());
    }
    // A null table is accepted and answers like an empty one.
    EXPECT_EQ(framework::serve_asset(nullptr, "/index.html").status, 404);
}

// Checks the pointer and not the contents, since a build without a front end links an empty table.
TEST(EmbeddedFiles, TheProgramCarriesATableInTheConfiguration) {
    auto config = bundle::build_app_context();
    ASSERT_NE(config.assets, nullptr);
    EXPECT_EQ(config.assets, &bundle::app_assets());
}

}  // namespace
