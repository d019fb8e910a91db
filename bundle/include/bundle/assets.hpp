#pragma once
// The front end's files packed into the program image at build time (see tools/pack.cpp): a
// read-only table read in place, never copied; each file is decompressed on request.

#include "framework/config.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace bundle {

class PackedAssets : public framework::AssetTable {
public:
    // Reads a packed table; a table that does not hold the format reads as empty.
    explicit PackedAssets(std::span<const std::uint8_t> table);

    std::optional<std::span<const std::uint8_t>> lookup(std::string_view key) const override;
    std::optional<std::string> get(std::string_view key) const override;

    std::size_t size() const { return count_; }
    std::vector<std::string_view> keys() const;
    // "'sha256-…'" of every script, for a content security policy (none is set; nothing reads them).
    std::vector<std::string_view> script_hashes() const;

private:
    std::uint64_t word(std::size_t at) const;
    std::string_view text(std::size_t at) const;  // the (offset, length) pair at `at`
    std::span<const std::uint8_t> bytes(std::size_t at) const;

    std::span<const std::uint8_t> table_;
    std::uint64_t count_ = 0, seed_ = 0, buckets_ = 0, hash_count_ = 0;
    std::size_t displacements_at_ = 0, entries_at_ = 0, hashes_at_ = 0;
};

// Decompresses one brotli stream; nothing when it is damaged.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream);

// The table linked into this program (empty when the build packed no front end).
const PackedAssets& app_assets();

}  // namespace bundle
