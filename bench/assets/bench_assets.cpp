// The embedded front-end files: every file through the scheme's answer (serve_asset: key lookup,
// brotli decode, content type and headers) against a raw brotli decode of the same stored streams,
// in process. Prints JSON for run.mjs, which adds the end-to-end figure through the real window.
//
//   bench_assets [passes]

#include "bundle/assets.hpp"
#include "framework/assets.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const auto& table = bundle::app_assets();
    std::vector<std::string> keys;
    for (auto k : table.keys()) keys.emplace_back(k);
    if (keys.empty()) {
        std::fprintf(stderr, "bench_assets: the program packed no front end\n");
        return 1;
    }
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> raw, handler;
    std::size_t plain = 0, stored = 0;
    for (int p = 0; p < passes; ++p) {
        plain = stored = 0;
        auto t0 = clock::now();
        for (const auto& k : keys) {
            auto s = table.lookup(k);
            stored += s->size();
            plain += bundle::brotli_decompress(*s)->size();
        }
        auto t1 = clock::now();
        std::size_t served = 0;
        for (const auto& k : keys) served += framework::serve_asset(&table, k).body.size();
        auto t2 = clock::now();
        if (served != plain) {
            std::fprintf(stderr, "bench_assets: the handler served %zu bytes, the files hold %zu\n", served, plain);
            return 1;
        }
        raw.push_back(ms(t1 - t0));
        handler.push_back(ms(t2 - t1));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    nlohmann::json out = {{"files", keys.size()}, {"plainBytes", plain},       {"storedBytes", stored},
                          {"rawMs", median(raw)}, {"handlerMs", median(handler)}, {"keys", keys}};
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
