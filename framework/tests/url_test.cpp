// The URL module's rules apart from the parser (whose table against Node lives with the deep-link
// tests): clean-up, schemes, what may be opened, and file URLs, these against Node's fileURLToPath.

#include "framework/result.hpp"
#include "framework/url.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace framework {
namespace {

TEST(Url, CleanUpAndSchemes) {
    // No cleaned value means the text is refused as a URL.
    struct Case { std::string text; std::optional<std::string> cleaned; std::string scheme; };
    const Case cases[] = {
        {"  WEXLY://callback?\tx=1\n", "wexly://callback?x=1", "wexly"},
        {std::string("\0\x1f https://A.example/ \x01", 21), "https://A.example/", "https"},
        {"HTTP://x", "http://x", "http"},
        {"no scheme here", std::nullopt, ""},
        {"1abc:x", std::nullopt, ""},
        {":x", std::nullopt, ""},
        {"c:\\\\file", "c:\\\\file", "c"},
        {"we xly:x", std::nullopt, ""},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(clean_url_text(k.text), k.cleaned) << k.text;
        if (k.cleaned) EXPECT_EQ(url_scheme(*k.cleaned), k.scheme) << k.text;
    }
    // url_scheme reports "c" for the same text above, but has_url_scheme does not count a single
    // letter as a URL scheme.
    EXPECT_FALSE(has_url_scheme("c:\\\\file")) << "a drive letter";
    EXPECT_TRUE(has_url_scheme("wexly://x"));
}

TEST(Url, WebMailAndTelephoneAddressesMayBeOpenedAndOnlyWebAndMailGoToTheBrowser) {
    struct Case { const char* url; std::string refusal; std::string external_refusal; };
    const Case cases[] = {
        {"https://wexly.to/docs", "", ""},
        {"HTTP://example.com", "", ""},
        {"mailto:ada@wexly.test", "", ""},
        {"tel:+33123456789", "", "refused to open URL with scheme tel"},
        {"TEL:123", "", "refused to open URL with scheme tel"},
        {"file:///etc/passwd", "refused to open URL with scheme file", "refused to open URL with scheme file"},
        {"javascript:alert(1)", "refused to open URL with scheme javascript",
         "refused to open URL with scheme javascript"},
        {"wexly://callback", "refused to open URL with scheme wexly", "refused to open URL with scheme wexly"},
        {"telnet://host", "refused to open URL with scheme telnet", "refused to open URL with scheme telnet"},
        {"/usr/bin/xterm", "refused to open URL with scheme ", "refused to open URL with scheme "},
        {" https://x", "refused to open URL with scheme ", "refused to open URL with scheme "},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(check_open_url(k.url).error, k.refusal) << k.url;
        EXPECT_EQ(check_external_url(k.url).error, k.external_refusal) << k.url;
    }
    EXPECT_EQ(openable_url_schemes(), (std::vector<std::string>{"http", "https", "mailto", "tel"}));
}

// Asks Node for the expected paths. The URLs go through a temporary JSON file, so none of their
// characters reach the shell, and the answer is read from the script's output.
json node_paths(const std::vector<std::string>& urls) {
    char name[] = "/tmp/wexly-file-urls-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return nullptr;
    close(fd);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Node starts.
    std::ofstream(name) << json(urls).dump();
    std::string cmd = std::string("node ") + WEXLY_FRAMEWORK_TEST_DIR "/file_url_oracle.mjs " + name;
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    // Reads until fread returns nothing; if popen failed, the loop is skipped and the output stays
    // empty.
    while (pipe)
        if (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
        else break;
    if (pipe) pclose(pipe);
    std::remove(name);
    // Parses without exceptions: empty or broken output gives a value that is no array, which the
    // caller's assertion then reports.
    return json::parse(out, nullptr, false);
}

TEST(Url, FileUrlsAndPathsAgreeWithNode) {
    const std::vector<std::string> urls = {
        "file:///home/u/a.md",
        "file:///home/u/My%20Notes/b.txt",
        "FILE://localhost/b.md",
        "file://localhost/",
        "file:///",
        "file:///h/%C3%A9t%C3%A9.md",
        "file:///h/a%2Fb.md",
        "file:///h/a%2fb.md",
        "file:///h/a%00b.md",
        "file://remote.host/share/a.md",
        "file:///h/./x/../y.md",
        "file:///h/100%25.md",
        "file:///h/bad%zz.md",
        "file:///h/%E2%80%A8x?query#frag",
        "https://example.com/a.md",
    };
    // These names hold characters with a meaning in URLs, such as %, #, ?, & and ;, besides a line
    // break, a backslash and non-ASCII bytes.
    const std::vector<std::filesystem::path> paths = {
        "/home/u/a.md", "/h/My Notes/b c.txt", "/h/\xc3\xa4 %#?.md", "/h/100%.md", "/h/semi;colon&amp=x.md",
        "/h/new\nline.md", "/h/back\\slash.md", "/",
    };
    // One Node run answers both lists: entry i belongs to urls[i], and entry urls.size() + i to
    // paths[i].
    std::vector<std::string> asked = urls;
    for (const auto& p : paths) asked.push_back(file_url_of(p));
    json node = node_paths(asked);
    ASSERT_TRUE(node.is_array() && node.size() == asked.size()) << "node could not produce the expected values";
    for (std::size_t i = 0; i < urls.size(); ++i) {
        auto ours = file_url_to_path(urls[i]);
        // A refused URL becomes JSON null, so it can be compared directly with Node's entry.
        json got = ours ? json(ours->string()) : json(nullptr);
        // Node keeps a NUL in the path; no file can be opened by such a path, so it is refused here.
        if (urls[i].find("%00") != std::string::npos) EXPECT_EQ(got, nullptr) << urls[i];
        else EXPECT_EQ(got, node[i]) << urls[i];
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& url = asked[urls.size() + i];
        // Our URL must lead back to the same path in Node as well as in our own reader, so a
        // mistake shared by our two functions would still show.
        EXPECT_EQ(node[urls.size() + i], paths[i].string()) << url;
        EXPECT_EQ(file_url_to_path(url), paths[i]) << url;
    }
    // Fixes the exact spelling too: UTF-8 bytes, the space, %, # and ? are all escaped, with
    // capital hex digits.
    EXPECT_EQ(file_url_of("/h/\xc3\xa4 %#?.md"), "file:///h/%C3%A4%20%25%23%3F.md");
}

}  // namespace
}  // namespace framework
