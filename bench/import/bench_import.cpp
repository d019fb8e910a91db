// The import's walk + read + payload against find + cat of the same files, and the stop of a walk
// into a large tree. Prints the medians and the ratio.

#include "file_import/file_import.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class F> double median_ms(int runs, F fn) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        fn();
        times.push_back(ms_since(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string note(int i) {
    std::string s = "# Note " + std::to_string(i) + "\n\n";
    while (s.size() < 1500) s += "Some words of a small Markdown note, line after line.\n";
    return s;
}

std::size_t import_bytes(const std::vector<fs::path>& paths) {
    std::vector<shell::DroppedFile> entries;
    for (const auto& p : paths) shell::collect_import_entries(p, entries);
    return shell::dropped_files_payload(entries).dump().size();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    std::string tmpl = (fs::temp_directory_path() / "wexly-bench-import-XXXXXX").string();
    fs::path root = mkdtemp(tmpl.data());
    fs::path small = root / "small", big = root / "big";
    fs::create_directories(small);
    for (int i = 0; i < 500; ++i) std::ofstream(small / ("note-" + std::to_string(i) + ".md")) << note(i);
    for (int d = 0; d < 200; ++d) {
        fs::path dir = big / ("folder-" + std::to_string(d));
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f) std::ofstream(dir / ("n" + std::to_string(f) + ".md")) << "# n\n";
    }

    std::size_t bytes = 0;
    double import_ms = median_ms(runs, [&] { bytes = import_bytes({small}); });
    std::string find_cat = "find '" + small.string() + "' -type f -exec cat {} + > /dev/null";
    double baseline_ms = median_ms(runs, [&] {
        if (std::system(find_cat.c_str()) != 0) std::fprintf(stderr, "find + cat failed\n");
    });

    // The big tree stops at 500: its walk against importing exactly the 500 files it ends with.
    std::vector<shell::DroppedFile> first;
    shell::collect_import_entries(big, first);
    std::vector<fs::path> first_paths;
    for (const auto& e : first) first_paths.push_back(e.path);
    double big_ms = median_ms(runs, [&] { import_bytes({big}); });
    double first_ms = median_ms(runs, [&] { import_bytes(first_paths); });

    std::printf("import of 500 Markdown files: %.2f ms (payload %zu bytes)\n", import_ms, bytes);
    std::printf("find + cat of the same files: %.2f ms\n", baseline_ms);
    std::printf("ratio import / (find + cat): %.2f (target <= 2)\n", import_ms / baseline_ms);
    std::printf("20,000-entry tree: %.2f ms, stopped at %zu entries; the same 500 files alone: %.2f ms\n", big_ms,
                first.size(), first_ms);
    std::printf("time past the 500th entry: %.2f ms (target <= 50)\n", std::max(0.0, big_ms - first_ms));
    fs::remove_all(root);
    return 0;
}
