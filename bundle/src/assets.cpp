/*
 * Reads the packed front-end table in place and decompresses single files from it on request. The
 * constructor checks the whole layout once and fills the members only when it holds, so the
 * lookups read without testing bounds again. A key goes through its hash, its bucket's
 * displacement pair and one entry to a brotli stream, which get hands to brotli_decompress. Keys,
 * hashes and streams are returned as views into the table, so its bytes must outlive them.
 */
#include "bundle/assets.hpp"

#include "asset_format.hpp"

#include <brotli/decode.h>

#include <cstring>
#include <memory>

// The packed table, placed in the read-only data by web_assets.S.
extern "C" const std::uint8_t wexly_web_assets_begin[];
extern "C" const std::uint8_t wexly_web_assets_end[];

namespace bundle {

namespace af = asset_format;

// On an early return the counts stay zero, so lookup finds nothing and both lists come out empty.
PackedAssets::PackedAssets(std::span<const std::uint8_t> table) : table_(table) {
    const std::size_t header = 8 + 8 * af::kHeaderWords;
    // The size test has to come first, because word() reads without a bounds check.
    if (table.size() < header || std::memcmp(table.data(), af::kMagic, 8) != 0) return;
    std::uint64_t n = word(8), seed = word(16), b = word(24), h = word(32);
    // Every part of the layout must lie inside the table.
    if (b > table.size() / 8 || n > table.size() / 32 || h > table.size() / 16) return;
    // The counts were limited by division first, so these products cannot wrap: a 4800-byte table
    // allows n up to 150, and 32 * 150 is 4800.
    std::size_t entries_at = header + 8 * b, hashes_at = entries_at + 32 * n;
    if (hashes_at + 16 * h > table.size() || (n > 0 && b == 0)) return;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::size_t e = entries_at + 32 * i;
        // Compares the length with what is left after the offset, since offset + length could
        // wrap.
        for (std::size_t pair : {e, e + 16})
            if (word(pair) > table.size() || word(pair + 8) > table.size() - word(pair)) return;
    }
    for (std::uint64_t i = 0; i < h; ++i) {
        std::size_t pair = hashes_at + 16 * i;
        if (word(pair) > table.size() || word(pair + 8) > table.size() - word(pair)) return;
    }
    count_ = n;
    seed_ = seed;
    buckets_ = b;
    hash_count_ = h;
    displacements_at_ = header;
    entries_at_ = entries_at;
    hashes_at_ = hashes_at;
}

std::uint64_t PackedAssets::word(std::size_t at) const {
    std::uint64_t v = 0;
    // Goes from the highest byte down, so host byte order and alignment do not matter: bytes 01 02
    // and six zeros give 513.
    for (int i = 7; i >= 0; --i) v = (v << 8) | table_[at + i];
    return v;
}

std::string_view PackedAssets::text(std::size_t at) const {
    return {reinterpret_cast<const char*>(table_.data() + word(at)), static_cast<std::size_t>(word(at + 8))};
}

std::span<const std::uint8_t> PackedAssets::bytes(std::size_t at) const {
    return table_.subspan(word(at), word(at + 8));
}

std::optional<std::span<const std::uint8_t>> PackedAssets::lookup(std::string_view key) const {
    if (count_ == 0) return std::nullopt;
    af::KeyHash h = af::hash_key(key, seed_);
    std::size_t pair = displacements_at_ + 8 * (h.bucket_hash % buckets_);
    auto d1 = static_cast<std::uint32_t>(word(pair) & 0xffffffffu);
    auto d2 = static_cast<std::uint32_t>(word(pair) >> 32);
    // A key that was never packed also lands on some slot below count_, so only the comparison
    // with the stored key tells a hit from a miss.
    std::size_t e = entries_at_ + 32 * af::slot(h, d1, d2, count_);
    if (text(e) != key) return std::nullopt;
    return bytes(e + 16);
}

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;
    std::string out;
    const std::uint8_t* in = stream.data();
    std::size_t in_left = stream.size();
    for (;;) {
        std::uint8_t chunk[64 * 1024];
        std::uint8_t* next_out = chunk;
        std::size_t out_left = sizeof chunk;
        BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &in_left, &in, &out_left, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - out_left);
        // Bytes left over after the end of the stream count as damage too.
        if (r == BROTLI_DECODER_RESULT_SUCCESS) return in_left == 0 ? std::optional(std::move(out)) : std::nullopt;
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        return std::nullopt;  // damaged or cut short
    }
}

std::optional<std::string> PackedAssets::get(std::string_view key) const {
    auto stored = lookup(key);
    if (!stored) return std::nullopt;
    return brotli_decompress(*stored);
}

std::vector<std::string_view> PackedAssets::keys() const {
    std::vector<std::string_view> out;
    for (std::uint64_t i = 0; i < count_; ++i) out.push_back(text(entries_at_ + 32 * i));
    return out;
}

std::vector<std::string_view> PackedAssets::script_hashes() const {
    std::vector<std::string_view> out;
    for (std::uint64_t i = 0; i < hash_count_; ++i) out.push_back(text(hashes_at_ + 16 * i));
    return out;
}

const PackedAssets& app_assets() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const PackedAssets table(std::span<const std::uint8_t>(
        wexly_web_assets_begin, static_cast<std::size_t>(wexly_web_assets_end - wexly_web_assets_begin)));
    return table;
}

}  // namespace bundle
