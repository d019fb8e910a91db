#pragma once
// Layout of the packed front-end table, shared by the packing tool and the program.
//
// All numbers are little-endian 64-bit unless noted; offsets count from the table's first byte.
//   magic "WXASSET1" | entry count n | seed | bucket count b | script-hash count h
//   b displacement pairs (two 32-bit numbers each)
//   n entries: key offset, key length, data offset, data length (a brotli stream)
//   h script hashes: offset, length
//   then the key texts, the streams and the hash texts.
// The entries form a perfect-hash map: a key's slot is found from its hash and its bucket's pair,
// so a lookup hashes once and compares one stored key.

#include <cstdint>
#include <string_view>

namespace bundle::asset_format {

inline constexpr char kMagic[8] = {'W', 'X', 'A', 'S', 'S', 'E', 'T', '1'};
inline constexpr std::size_t kHeaderWords = 5;  // after the magic

struct KeyHash {
    std::uint32_t bucket_hash, f1, f2;
};

inline std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

inline KeyHash hash_key(std::string_view key, std::uint64_t seed) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ mix(seed);
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    std::uint64_t a = mix(h), b = mix(a), c = mix(b);
    return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c)};
}

// The slot of a key with hash `h` in a table of `n` entries, given its bucket's pair (d1, d2).
inline std::uint64_t slot(const KeyHash& h, std::uint32_t d1, std::uint32_t d2, std::uint64_t n) {
    return (static_cast<std::uint64_t>(h.f2) + static_cast<std::uint64_t>(h.f1) * d1 + d2) % n;
}

}  // namespace bundle::asset_format
