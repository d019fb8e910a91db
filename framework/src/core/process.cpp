/*
 * Reads the running program's path and arguments from Linux's /proc, and replaces the process
 * image with a given program. Both lookups run once, on first use, and hand out references to
 * statics.
 */
#include "framework/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace framework {

const std::filesystem::path& program_path() {
    static const std::filesystem::path path = [] {
        std::error_code ec;
        auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : p;
    }();
    return path;
}

const std::vector<std::string>& program_arguments() {
    static const std::vector<std::string> args = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < all.size()) {
            auto end = all.find('\0', start);
            // A last argument without its closing NUL is still kept; empty arguments between two
            // NULs are kept too.
            if (end == std::string::npos) end = all.size();
            out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }();
    return args;
}

std::string exec_program(const std::filesystem::path& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args.empty() ? std::vector<std::string>{path.string()} : args;
    // The pointers lead into `copy`, which must stay unchanged until execv has run.
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A successful execv drops unwritten stdio buffers, so they are flushed first.
    std::fflush(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv failed, as success does not return.
    return std::strerror(errno);
}

}  // namespace framework
