#pragma once
// A fresh folder under the temporary directory, removed with everything in it at the end.

#include <cstdlib>
#include <filesystem>
#include <optional>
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

// Sets an environment variable for the life of the object, then puts the old value back.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) old = v;
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old) setenv(name.c_str(), old->c_str(), 1);
        else unsetenv(name.c_str());
    }
};

}  // namespace shell::testing
