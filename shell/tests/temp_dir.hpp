#pragma once
// A fresh folder under the temporary directory, removed with everything in it at the end.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace shell::testing {

struct TempDir {
    std::filesystem::path root;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "wexly-test-XXXXXX").string();
        root = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root, ec);
    }
};

}  // namespace shell::testing
