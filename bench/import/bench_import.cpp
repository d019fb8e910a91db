// The import's walk + read + payload against find + cat of the same files, the stop of a walk
// into a large tree, and the memory a large drop takes on its way to the page. Prints the medians,
// the ratio and the peak.

#include "file_import/file_import.hpp"
#include "framework/page_message.hpp"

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

// A size line of /proc/self/status in bytes: "VmRSS:" now, "VmHWM:" the peak since reset_peak().
std::size_t status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size())) * 1024;
    return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The shell's side of a drop of `paths`: collect, payload, and the script the window hands to the
// page. Returns the peak above the resident size at the start.
std::size_t drop_peak(const std::vector<fs::path>& paths, bool through_json_value) {
    reset_peak();
    std::size_t start = status_bytes("VmRSS:");
    {
        std::vector<shell::DroppedFile> entries;
        for (const auto& p : paths) shell::collect_import_entries(p, entries);
        std::string script;
        if (through_json_value) {
            framework::json message = {{"kind", "event"}, {"event", shell::EVENT_FILES_DROPPED},
                                       {"payload", shell::dropped_files_payload(entries)}};
            entries.clear();
            script = framework::page_delivery_script(message.dump());
        } else {
            // As the window does: one script per file, each let go once it is handed on.
            std::size_t longest = 0;
            for (auto& item : shell::dropped_file_texts(std::move(entries))) {
                std::string one = framework::page_list_item_script(1, std::move(item));
                longest = std::max(longest, one.size());
            }
            script = framework::page_list_end_script(1, shell::EVENT_FILES_DROPPED, "files");
            if (longest == 0) std::fprintf(stderr, "no script\n");
        }
        if (script.empty()) std::fprintf(stderr, "no script\n");
    }
    std::size_t peak = status_bytes("VmHWM:");
    return peak > start ? peak - start : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    std::string tmpl = (fs::temp_directory_path() / "wexly-bench-import-XXXXXX").string();
    fs::path root = mkdtemp(tmpl.data());

    // A drop of 100 Markdown files of 2 MiB each, measured first, before anything else has grown the heap.
    fs::path large = root / "large";
    fs::create_directories(large);
    const std::size_t file_bytes = 2u * 1024 * 1024;
    std::string body;
    while (body.size() < file_bytes) body += "A line of a long \"note\", with a tab\tand words.\n";
    body.resize(file_bytes);
    for (int i = 0; i < 100; ++i) std::ofstream(large / ("big-" + std::to_string(i) + ".md")) << body;
    const double dropped = 100.0 * file_bytes;
    std::size_t drop = drop_peak({large}, false);
    std::size_t drop_via_value = drop_peak({large}, true);
    fs::remove_all(large);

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
    std::printf("drop of 100 x 2 MiB: shell peak %.0f MiB = %.2f x the dropped bytes (target < 3); "
                "through a JSON value it would be %.0f MiB = %.2f x\n",
                drop / 1048576.0, drop / dropped, drop_via_value / 1048576.0, drop_via_value / dropped);
    fs::remove_all(root);
    return 0;
}
