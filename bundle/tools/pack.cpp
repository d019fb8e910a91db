// Packs a folder (the front end's build output) into the read-only file table the program links:
// one brotli stream per file, keyed by URL path, in a perfect-hash map, plus the CSP hash text of
// every script. A missing folder gives an empty table.
//
//   wexly_pack <folder> <output file>

#include "asset_format.hpp"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace af = bundle::asset_format;

namespace {

// One packed file. The plain text is kept after compression because the script hashes and the size
// totals need it.
struct File {
    std::string key;
    std::string plain;
    std::string stored;
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The size variable goes in as the room available and comes back as the length used, so the buffer
// is cut down to it afterwards.
std::string compress(const std::string& plain) {
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    // The library reports 0 when it cannot give a bound, and then the buffer gets the plain size
    // plus some slack.
    if (size == 0) size = plain.size() + 1024;
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                               reinterpret_cast<const uint8_t*>(plain.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

// Hashes the text before compression, since a browser compares the digest with the script it runs,
// not with the stored stream.
std::string script_hash(const std::string& plain) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
    // The length macro counts the terminator: 32 digest bytes become 44 characters plus one, so
    // the buffer can be read as a C string.
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

struct Map {
    std::uint64_t seed = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
    std::vector<std::size_t> slot_of;  // file index → slot
};

// Hash and displace: place the largest buckets first, each with the first pair that puts all its
// keys into free slots.
std::optional<Map> try_build(const std::vector<File>& files, std::uint64_t seed) {
    const std::size_t n = files.size();
    // About five keys per bucket, rounded up: 11 files give 3 buckets. An empty folder still gets
    // one bucket, which keeps the modulo below from dividing by zero.
    const std::size_t buckets = std::max<std::size_t>(1, (n + 4) / 5);
    std::vector<af::KeyHash> hashes;
    std::vector<std::vector<std::size_t>> members(buckets);
    for (std::size_t i = 0; i < n; ++i) {
        hashes.push_back(af::hash_key(files[i].key, seed));
        members[hashes[i].bucket_hash % buckets].push_back(i);
    }
    std::vector<std::size_t> order(buckets);
    std::iota(order.begin(), order.end(), 0);
    // A large bucket needs several free slots at once and is placed while the table is still empty
    // enough. Ties keep their index order, so the same files give the same map.
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return members[a].size() > members[b].size(); });
    Map map;
    map.seed = seed;
    map.displacements.assign(buckets, {0, 0});
    map.slot_of.assign(n, 0);
    std::vector<bool> used(n, false);
    for (std::size_t b : order) {
        if (members[b].empty()) continue;
        bool placed = false;
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            // With d1 at 0, d2 alone moves a key through all n slots, so a bucket with one key
            // finds a place whenever a slot is free. Values from n upwards would only repeat
            // earlier slots.
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                std::vector<std::size_t> slots;
                bool ok = true;
                for (std::size_t i : members[b]) {
                    std::size_t s = af::slot(hashes[i], d1, d2, n);
                    // Two keys of the same bucket may also collide with each other, which the used
                    // list cannot show until the bucket is committed.
                    if (used[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
                        ok = false;
                        break;
                    }
                    slots.push_back(s);
                }
                if (!ok) continue;
                // Slots are marked only after every key of the bucket has fitted, so a failed pair
                // leaves nothing to undo.
                for (std::size_t k = 0; k < slots.size(); ++k) {
                    used[slots[k]] = true;
                    map.slot_of[members[b][k]] = slots[k];
                }
                map.displacements[b] = {d1, d2};
                placed = true;
            }
        }
        // No pair works for this bucket under this seed; main then starts over with the next seed,
        // which regroups and rehashes all keys.
        if (!placed) return std::nullopt;
    }
    return map;
}

// Lowest byte first, the order PackedAssets::word reads back: 513 is written as 01 02 and six
// zeros. The string must already reach to at + 8.
void put64(std::string& out, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: wexly_pack <folder> <output file>\n";
        return 2;
    }
    // Has to run before other sodium calls. It returns 1 when the library is already set up, so
    // only negative values are failures.
    if (sodium_init() < 0) return 1;
    fs::path root = argv[1];
    std::vector<File> files;
    if (fs::is_directory(root)) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            std::string key = "/" + entry.path().lexically_relative(root).generic_string();
            files.push_back({key, read_all(entry.path()), {}});
        }
    }
    // Directory iteration has no fixed order; sorting makes the same folder produce the same
    // table.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

    // Each worker draws the next index from this counter, so a file is compressed by exactly one
    // thread. The vector is not resized meanwhile, and each thread writes only the stored field of
    // its own files, so no lock is needed.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    // hardware_concurrency may report 0 when the number is unknown, and one worker is started even
    // then.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < files.size();) files[i].stored = compress(files[i].plain);
        });
    for (auto& w : workers) w.join();

    std::optional<Map> map;
    // Ends only because keys are distinct paths: two equal keys would share a slot under every
    // seed. With no files the first seed succeeds.
    for (std::uint64_t seed = 1; !map; ++seed) map = try_build(files, seed);

    std::vector<std::string> hashes;
    for (const auto& f : files)
        if (f.key.size() > 3 && f.key.compare(f.key.size() - 3, 3, ".js") == 0) hashes.push_back(script_hash(f.plain));

    const std::size_t n = files.size(), b = map->displacements.size(), h = hashes.size();
    // Size of the fixed part before the variable data. With 11 files, 3 buckets and 2 scripts it
    // is 48 + 24 + 352 + 32 = 456 bytes.
    std::size_t table_end = 8 + 8 * af::kHeaderWords + 8 * b + 32 * n + 16 * h;
    std::string out(table_end, '\0');
    std::memcpy(out.data(), af::kMagic, 8);
    put64(out, 8, n);
    put64(out, 16, map->seed);
    put64(out, 24, b);
    put64(out, 32, h);
    std::size_t at = 8 + 8 * af::kHeaderWords;
    for (const auto& [d1, d2] : map->displacements) {
        put32(out, at, d1);
        put32(out, at + 4, d2);
        at += 8;
    }
    const std::size_t entries_at = at, hashes_at = at + 32 * n;
    // Adds bytes at the end and returns where they start, counted from the first byte of the
    // table. Positions are kept as offsets and not pointers, because growing the string may move
    // it.
    auto append = [&](const std::string& bytes) {
        std::size_t offset = out.size();
        out += bytes;
        return offset;
    };
    std::uint64_t plain_total = 0, stored_total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The entry goes to the slot the map chose, while keys and streams are appended in sorted
        // order, so the two orders differ.
        std::size_t e = entries_at + 32 * map->slot_of[i];
        put64(out, e, append(files[i].key));
        put64(out, e + 8, files[i].key.size());
        put64(out, e + 16, append(files[i].stored));
        put64(out, e + 24, files[i].stored.size());
        plain_total += files[i].plain.size();
        stored_total += files[i].stored.size();
    }
    for (std::size_t i = 0; i < h; ++i) {
        put64(out, hashes_at + 16 * i, append(hashes[i]));
        put64(out, hashes_at + 16 * i + 8, hashes[i].size());
    }

    fs::path target = argv[2];
    // Written under a temporary name and renamed at the end, so a failed write leaves an earlier
    // output in place. The inner block closes the stream before the rename.
    fs::path partial = target;
    partial += ".partial";
    {
        std::ofstream o(partial, std::ios::binary | std::ios::trunc);
        o.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!o) {
            std::cerr << "wexly_pack: cannot write " << partial << "\n";
            return 1;
        }
    }
    fs::rename(partial, target);
    std::cout << "wexly_pack: " << n << " files, " << plain_total << " bytes plain, " << stored_total
              << " bytes stored\n";
    return 0;
}
