// The URL Standard's basic URL parser and serialiser.

#include "framework/url.hpp"

#include <algorithm>
#include <array>
#include <clocale>
#include <cwctype>
#include <locale.h>

namespace framework {
namespace {

using CodePoints = std::u32string;
// Lies above U+10FFFF, so no decoded character can equal it, and the ASCII tests below answer
// false for it.
constexpr char32_t kEof = 0xFFFFFFFF;

// For these schemes the parser reads "\" like "/", runs hosts through the domain and IPv4 rules,
// and gives the path at least one segment.
bool is_special_scheme(std::string_view s) {
    return s == "ftp" || s == "file" || s == "http" || s == "https" || s == "ws" || s == "wss";
}

std::optional<std::uint16_t> default_port(std::string_view s) {
    if (s == "ftp") return 21;
    if (s == "http" || s == "ws") return 80;
    if (s == "https" || s == "wss") return 443;
    return std::nullopt;
}

bool ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool ascii_hex(char32_t c) { return ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Strict UTF-8 decoding; nothing on any invalid sequence.
std::optional<CodePoints> decode_utf8(std::string_view in) {
    CodePoints out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int len = 0;
        // `min` is the smallest code point that needs `len` bytes. It exposes overlong forms: C0
        // AF decodes to 0x2F, which is below 0x80.
        char32_t cp = 0, min = 0;
        if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07, min = 0x10000;
        else return std::nullopt;
        if (i + len > in.size()) return std::nullopt;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(in[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms, values past the end of Unicode, and surrogates, which UTF-8 may
        // not carry.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Lenient decoding (invalid sequences become U+FFFD), used after percent-decoding a host.
CodePoints decode_utf8_lossy(std::string_view in) {
    CodePoints out;
    for (std::size_t i = 0; i < in.size();) {
        std::size_t len = 1;
        auto b = static_cast<unsigned char>(in[i]);
        // The lead byte only suggests a length; decode_utf8 then judges the slice. A stray
        // continuation byte keeps length 1 and fails there.
        if (b >= 0xF0) len = 4;
        else if (b >= 0xE0) len = 3;
        else if (b >= 0xC0) len = 2;
        if (b < 0x80) {
            out.push_back(b);
        } else if (auto d = i + len <= in.size() ? decode_utf8(in.substr(i, len)) : std::nullopt; d && d->size() == 1) {
            out.push_back((*d)[0]);
        } else {
            out.push_back(0xFFFD);
            // Only one byte is given up, so the following ones get their own try: E2 82 41 becomes
            // U+FFFD, U+FFFD, "A".
            len = 1;
        }
        i += len;
    }
    return out;
}

// Each branch puts the high bits in the lead byte and six bits in each later one: U+00E9 gives C3
// A9. The value is not checked, so callers pass real code points.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

enum class EncodeSet { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

// Answers whether `c` must be percent-encoded in that part of a URL. Controls and everything
// outside ASCII are encoded in all sets. "%" is in none of them, so escapes already in the input
// pass through and are not encoded twice.
bool in_set(char32_t c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;
    if (set == EncodeSet::C0) return false;
    if (set == EncodeSet::Fragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    if (set == EncodeSet::Query) return query;
    if (set == EncodeSet::SpecialQuery) return query || c == '\'';
    bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
    if (set == EncodeSet::Path) return path;
    return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
}

void append_encoded(std::string& out, char32_t c, EncodeSet set) {
    static const char* hex = "0123456789ABCDEF";
    if (!in_set(c, set)) {
        // The cast loses nothing: in_set is true for everything above 0x7E, so only printable
        // ASCII gets here.
        out.push_back(static_cast<char>(c));
        return;
    }
    std::string bytes;
    append_utf8(bytes, c);
    for (unsigned char b : bytes) {
        out.push_back('%');
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
}

std::string encode_all(const CodePoints& in, EncodeSet set) {
    std::string out;
    for (char32_t c : in) append_encoded(out, c, set);
    return out;
}

// Works on UTF-8 bytes because escapes spell bytes, not characters: "%C3%A9" yields two bytes that
// form "é" only once decoded. A "%" without two hex digits stays as it is.
std::string percent_decode(const CodePoints& in) {
    std::string bytes;
    for (char32_t c : in) append_utf8(bytes, c);
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && ascii_hex(static_cast<unsigned char>(bytes[i + 1])) &&
            ascii_hex(static_cast<unsigned char>(bytes[i + 2]))) {
            // Both digits were tested above, so stoi has valid input and cannot throw.
            out.push_back(static_cast<char>(std::stoi(bytes.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(bytes[i]);
        }
    }
    return out;
}

bool forbidden_host(char32_t c) {
    switch (c) {
    case 0: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

// Wider than the set for opaque hosts, which may hold "%" and most control characters. It is
// tested after percent-decoding, so a "%" found then was literal, malformed or written as "%25".
bool forbidden_domain(char32_t c) { return forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F; }

// IPv6 --------------------------------------------------------------------------------------------

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(const CodePoints& in) {
    // `piece` is the index of the next 16-bit group to fill. `compress` is set when "::" is met;
    // the "::" takes up one group itself, and `compress` is the index right after it.
    std::array<std::uint16_t, 8> a{};
    int piece = 0;
    std::optional<int> compress;
    std::size_t p = 0;
    auto at = [&](std::size_t i) -> char32_t { return i < in.size() ? in[i] : kEof; };
    if (at(p) == ':') {
        // An address may open with "::" but not with a single colon.
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (at(p) != kEof) {
        if (piece == 8) return std::nullopt;
        if (at(p) == ':') {
            // A second "::" would leave open how many zero groups each one stands for.
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && ascii_hex(at(p))) {
            char32_t c = ascii_lower(at(p));
            value = value * 16 + (ascii_digit(c) ? c - '0' : c - 'a' + 10);
            ++p, ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return std::nullopt;
            // The dot shows that the digits just read as hex are the first decimal part of an IPv4
            // tail, so they are read again.
            p -= length;
            // The IPv4 tail fills two groups, so the index may be 6 at most.
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(p) != kEof) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) ++p;
                    else return std::nullopt;
                }
                if (!ascii_digit(at(p))) return std::nullopt;
                while (ascii_digit(at(p))) {
                    int n = static_cast<int>(at(p) - '0');
                    if (ipv4_piece == -1) ipv4_piece = n;
                    else if (ipv4_piece == 0) return std::nullopt;
                    else ipv4_piece = ipv4_piece * 10 + n;
                    if (ipv4_piece > 255) return std::nullopt;
                    ++p;
                }
                // Two decimal parts share one group: 192 then 168 gives 192 * 256 + 168 = 0xC0A8.
                // The index therefore moves on after the second and fourth parts.
                a[piece] = static_cast<std::uint16_t>(a[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // Refuses a single colon at the end. "1::" passes, because its second colon is still
            // there at this point and is taken up at the top of the loop.
            if (at(p) == kEof) return std::nullopt;
        } else if (at(p) != kEof) {
            return std::nullopt;
        }
        a[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        // Moves the groups after "::" to the end and leaves zeros in the gap. For "1::2", compress
        // is 2 and piece is 3, so one swap puts the 2 from a[2] into a[7].
        int swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(a[piece], a[*compress + swaps - 1]);
            --piece, --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return a;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
    // Starting at length 1 means a lone zero group is not shortened. The strict comparison below
    // keeps the first of two equally long runs.
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (a[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && a[j] == 0) ++j;
        if (j - i > best_len) best = i, best_len = j - i;
        i = j;
    }
    static const char* hex = "0123456789abcdef";
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && a[i] == 0) continue;
        ignore0 = false;
        if (i == best) {
            // Later in the address the group before has already written its colon, so one more
            // completes the "::". At index 0 there is none yet: 1,0,0,0,0,0,0,2 prints as "1::2".
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::string piece;
        unsigned v = a[i];
        // The body runs at least once, so a zero group outside the shortened run prints as "0".
        do {
            piece.insert(piece.begin(), hex[v & 15]);
            v >>= 4;
        } while (v);
        out += piece;
        if (i != 7) out += ':';
    }
    return out + "]";
}

// IPv4 --------------------------------------------------------------------------------------------

std::vector<std::string> split_dots(const std::string& s) {
    // Starts with one empty part, so the result is not empty even for an empty text. A final dot
    // leaves an empty last part, which the callers test for.
    std::vector<std::string> parts{""};
    for (char c : s) {
        if (c == '.') parts.emplace_back();
        else parts.back().push_back(c);
    }
    return parts;
}

// A number of an IPv4 address part (decimal, "0x" hex or leading-zero octal); saturates at 2^40.
std::optional<std::uint64_t> parse_ipv4_number(std::string s) {
    if (s.empty()) return std::nullopt;
    int radix = 10;
    // The prefix selects the base: "0x1F" is 31, "017" is 15, and "09" fails because 9 is no octal
    // digit.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) radix = 16, s = s.substr(2);
    else if (s.size() >= 2 && s[0] == '0') radix = 8, s = s.substr(1);
    // Only a bare "0x" gets here, and it counts as zero.
    if (s.empty()) return 0;
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        if (d >= radix) return std::nullopt;
        // The cap keeps long digit strings from wrapping round. 2^40 is above every limit in
        // parse_ipv4, so a capped number is refused there.
        v = std::min<std::uint64_t>(v * radix + d, std::uint64_t(1) << 40);
    }
    return v;
}

bool ends_in_number(const std::string& s) {
    auto parts = split_dots(s);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const auto& last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(const std::string& s) {
    auto parts = split_dots(s);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const auto& part : parts) {
        auto n = parse_ipv4_number(part);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    // The last number fills all the bytes the others leave. "127.1" has two numbers, so the last
    // may go up to 2^24 - 1, and the result is 127.0.0.1. A single number may use all 32 bits.
    std::uint64_t limit = std::uint64_t(1) << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t ipv4 = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int i = 3; i >= 0; --i) {
        out += std::to_string((ipv4 >> (8 * i)) & 255);
        if (i) out += '.';
    }
    return out;
}

// Domains -----------------------------------------------------------------------------------------

std::optional<std::string> punycode_label(const CodePoints& label) {
    // Punycode as in RFC 3492: the ASCII characters come first, then every other one as a coded
    // distance that tells the decoder both the character and its position. "bücher" becomes
    // "xn--bcher-kva".
    constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
    std::string out;
    for (char32_t c : label)
        if (c < 0x80) out.push_back(static_cast<char>(c));
    // `h` counts the characters already coded, starting with the `b` ASCII ones.
    std::uint32_t b = static_cast<std::uint32_t>(out.size()), h = b;
    if (b) out.push_back('-');
    std::uint32_t n = 128, delta = 0, bias = 72;
    // Digits 0 to 25 are "a" to "z", and 26 to 35 are "0" to "9".
    auto digit = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
    // Sets the bias from the distance just written, so that the next one tends to need fewer
    // digits. The first distance is usually far larger than the rest, hence its stronger damping.
    auto adapt = [&](std::uint32_t d, std::uint32_t points, bool first) {
        d = first ? d / damp : d / 2;
        d += d / points;
        std::uint32_t k = 0;
        while (d > ((base - tmin) * tmax) / 2) d /= base - tmin, k += base;
        return k + (base - tmin + 1) * d / (d + skew);
    };
    while (h < label.size()) {
        // Finds the smallest character not yet coded; the start value lies just past Unicode.
        // While h < label.size() there is such a character.
        std::uint32_t m = 0x10FFFF + 1;
        for (char32_t c : label)
            if (c >= n && c < m) m = c;
        // Tested by division before the product is formed, because the sum below could wrap round
        // in 32 bits.
        if ((m - n) > (0xFFFFFFFFu - delta) / (h + 1)) return std::nullopt;
        // Each step in code point value passes h + 1 possible positions. For "bücher" that is (252
        // - 128) * 6 = 744, and the "b" before the "ü" makes it 745.
        delta += (m - n) * (h + 1);
        n = m;
        for (char32_t c : label) {
            if (c < n) ++delta;
            if (c == n) {
                std::uint32_t q = delta;
                for (std::uint32_t k = base;; k += base) {
                    // The threshold stays between 1 and 26, and a digit below it ends the number.
                    // 745 with bias 72 gives digits 10, 21 and 0, written "kva".
                    std::uint32_t t = k <= bias ? tmin : (k >= bias + tmax ? tmax : k - bias);
                    if (q < t) break;
                    out.push_back(digit(t + (q - t) % (base - t)));
                    q = (q - t) / (base - t);
                }
                out.push_back(digit(q));
                bias = adapt(delta, h + 1, h == b);
                delta = 0;
                ++h;
            }
        }
        // Goes on to the next code point value; the distance grows by one for the position after
        // the last character.
        ++delta, ++n;
    }
    return "xn--" + out;
}

// Unicode lower-casing through the C library's UTF-8 character tables.
char32_t unicode_lower(char32_t c) {
    // Created once and kept for the life of the process. If the C library lacks this locale, only
    // ASCII letters are lowered and other characters pass unchanged.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (c < 0x80 || !utf8) return ascii_lower(c);
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
}

// Converts label by label: a pure ASCII label is only lower-cased, any other is lower-cased and
// then coded with Punycode. Nothing comes back if a label cannot be coded or the whole result is
// empty.
std::optional<std::string> domain_to_ascii(const CodePoints& domain) {
    std::string out;
    CodePoints label;
    bool ascii = true;
    auto flush = [&]() -> bool {
        if (ascii) {
            for (char32_t c : label) out.push_back(static_cast<char>(ascii_lower(c)));
        } else {
            for (char32_t& c : label) c = unicode_lower(c);
            auto p = punycode_label(label);
            if (!p) return false;
            out += *p;
        }
        label.clear();
        ascii = true;
        return true;
    };
    for (char32_t c : domain) {
        // The ideographic, fullwidth and halfwidth full stops separate labels too, and are written
        // out as a plain dot.
        if (c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61) {
            if (!flush()) return std::nullopt;
            out.push_back('.');
            continue;
        }
        // U+FFFD is what decode_utf8_lossy leaves for bytes it could not read, so a host with
        // broken UTF-8 is refused here.
        if (c == 0xFFFD || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        if (c >= 0x80) ascii = false;
        label.push_back(c);
    }
    // The last label has no dot after it to trigger the flush.
    if (!flush()) return std::nullopt;
    if (out.empty()) return std::nullopt;
    return out;
}

// Brackets mean IPv6 for every scheme. An opaque host, used for schemes that are not special, is
// kept as written apart from encoding, and may be empty. Other hosts are decoded, turned to ASCII,
// and then taken as a domain or an IPv4 address.
std::optional<std::string> parse_host(const CodePoints& input, bool opaque) {
    if (!input.empty() && input[0] == '[') {
        if (input.back() != ']') return std::nullopt;
        auto a = parse_ipv6(input.substr(1, input.size() - 2));
        if (!a) return std::nullopt;
        return serialize_ipv6(*a);
    }
    if (opaque) {
        for (char32_t c : input)
            if (forbidden_host(c)) return std::nullopt;
        return encode_all(input, EncodeSet::C0);
    }
    // Decoding comes before the checks, so that they see the real characters: "%41.com" becomes
    // "a.com", while "%2F" turns into a "/" and is refused below.
    auto domain = decode_utf8_lossy(percent_decode(input));
    auto ascii = domain_to_ascii(domain);
    if (!ascii) return std::nullopt;
    for (char c : *ascii)
        if (forbidden_domain(static_cast<unsigned char>(c))) return std::nullopt;
    if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
    return ascii;
}

// Paths -------------------------------------------------------------------------------------------

std::string lower_ascii(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    return out;
}

// Segments arrive percent-encoded and keep the escapes of the input, so the encoded spellings of a
// dot must be matched too.
bool single_dot(const std::string& s) { return s == "." || lower_ascii(s) == "%2e"; }
bool double_dot(const std::string& s) {
    auto l = lower_ascii(s);
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// The normalised form is a letter and ":"; otherwise "C|" counts as well.
bool windows_drive_letter(const std::string& s, bool normalized) {
    return s.size() == 2 && ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

enum class State {
    SchemeStart, Scheme, SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, PathOrAuthority, Authority, Host,
    Port, File, FileSlash, FileHost, PathStart, Path, OpaquePath, Query, Fragment
};

}  // namespace

bool WebUrl::special() const { return is_special_scheme(scheme); }

std::string WebUrl::href() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += "@";
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    }
    if (opaque_path) {
        // An opaque path is one unsplit string, held in path[0].
        out += path.empty() ? std::string() : path[0];
    } else {
        if (!host && path.size() > 1 && path[0].empty()) out += "/.";
        for (const auto& seg : path) out += "/" + seg;
    }
    // A query that is present but empty still prints its "?"; the same goes for the fragment and
    // "#".
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

// A state machine that reads one character per turn. Where a state steps `p` back, the loop's
// increment brings the same character round again for the next state. There is no base URL, so a
// text without a scheme fails, as does one that is not valid UTF-8.
std::optional<WebUrl> parse_web_url(std::string_view raw) {
    auto decoded = decode_utf8(raw);
    if (!decoded) return std::nullopt;
    CodePoints in;
    {
        std::size_t b = 0, e = decoded->size();
        while (b < e && (*decoded)[b] <= 0x20) ++b;
        while (e > b && (*decoded)[e - 1] <= 0x20) --e;
        for (std::size_t i = b; i < e; ++i) {
            char32_t c = (*decoded)[i];
            // Tabs and line breaks vanish wherever they stand, so the states below do not have to
            // deal with them.
            if (c != '\t' && c != '\n' && c != '\r') in.push_back(c);
        }
    }

    WebUrl url;
    State state = State::SchemeStart;
    CodePoints buffer;
    std::string segment;  // the path segment being read, already percent-encoded
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    auto at = [&](std::size_t i) -> char32_t { return i < in.size() ? in[i] : kEof; };
    auto shorten_path = [&] {
        if (url.scheme == "file" && url.path.size() == 1 && windows_drive_letter(url.path[0], true)) return;
        if (!url.path.empty()) url.path.pop_back();
    };
    auto buffer_text = [&] {
        std::string s;
        for (char32_t c : buffer) append_utf8(s, c);
        return s;
    };

    for (std::size_t p = 0;; ++p) {
        char32_t c = at(p);
        // Read at the start of the turn, so the turn that sets the scheme has to ask url.special()
        // again.
        bool special = url.special();
        switch (state) {
        case State::SchemeStart:
            if (ascii_alpha(c)) {
                buffer.push_back(ascii_lower(c));
                state = State::Scheme;
            } else {
                return std::nullopt;
            }
            break;
        case State::Scheme:
            if (ascii_alpha(c) || ascii_digit(c) || c == '+' || c == '-' || c == '.') {
                buffer.push_back(ascii_lower(c));
            } else if (c == ':') {
                url.scheme = buffer_text();
                buffer.clear();
                if (url.scheme == "file") {
                    state = State::File;
                } else if (url.special()) {
                    state = State::SpecialAuthoritySlashes;
                } else if (at(p + 1) == '/') {
                    state = State::PathOrAuthority;
                    // Skips the first slash. The next state decides by the character after it: a
                    // second slash opens an authority, anything else a path.
                    ++p;
                } else {
                    url.opaque_path = true;
                    // Creates the one string that the OpaquePath state appends to.
                    url.path = {""};
                    state = State::OpaquePath;
                }
            } else {
                return std::nullopt;
            }
            break;
        case State::SpecialAuthoritySlashes:
            if (c == '/' && at(p + 1) == '/') {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++p;
            } else {
                state = State::SpecialAuthorityIgnoreSlashes;
                --p;
            }
            break;
        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state = State::Authority;
                --p;
            }
            break;
        case State::PathOrAuthority:
            if (c == '/') {
                state = State::Authority;
            } else {
                state = State::Path;
                --p;
            }
            break;
        case State::Authority:
            if (c == '@') {
                if (at_sign_seen) buffer.insert(0, U"%40");
                at_sign_seen = true;
                for (char32_t b : buffer) {
                    // Only the first colon divides name from password; later ones are encoded into
                    // the password.
                    if (b == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_encoded(password_token_seen ? url.password : url.username, b, EncodeSet::Userinfo);
                }
                buffer.clear();
            } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                // Credentials must be followed by a host.
                if (at_sign_seen && buffer.empty()) return std::nullopt;
                p -= buffer.size() + 1;
                buffer.clear();
                state = State::Host;
            } else {
                buffer.push_back(c);
            }
            break;
        case State::Host:
            // Colons inside brackets belong to an IPv6 address and do not start a port.
            if (c == ':' && !inside_brackets) {
                if (buffer.empty()) return std::nullopt;
                url.host = parse_host(buffer, !special);
                if (!url.host) return std::nullopt;
                buffer.clear();
                state = State::Port;
            } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                --p;
                if (special && buffer.empty()) return std::nullopt;
                url.host = parse_host(buffer, !special);
                if (!url.host) return std::nullopt;
                buffer.clear();
                state = State::PathStart;
            } else {
                if (c == '[') inside_brackets = true;
                if (c == ']') inside_brackets = false;
                buffer.push_back(c);
            }
            break;
        case State::Port:
            if (ascii_digit(c)) {
                buffer.push_back(c);
            } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                if (!buffer.empty()) {
                    std::uint32_t port = 0;
                    for (char32_t d : buffer) {
                        port = port * 10 + (d - '0');
                        // Tested after each digit, so a long run of digits cannot overflow the
                        // sum.
                        if (port > 65535) return std::nullopt;
                    }
                    if (default_port(url.scheme) != port) url.port = static_cast<std::uint16_t>(port);
                    else url.port.reset();
                    buffer.clear();
                }
                state = State::PathStart;
                --p;
            } else {
                return std::nullopt;
            }
            break;
        case State::File:
        case State::FileSlash:
            if (state == State::File) url.host = "";
            if (c == '/' || c == '\\') {
                // Two slashes are needed before a host can follow; after fewer, the text goes on
                // as a path.
                state = state == State::File ? State::FileSlash : State::FileHost;
            } else {
                state = State::Path;
                --p;
            }
            break;
        case State::FileHost:
            if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                --p;
                if (windows_drive_letter(buffer_text(), false)) {
                    // The drive letter becomes the start of the first path segment.
                    segment = buffer_text();
                    buffer.clear();
                    state = State::Path;
                } else if (buffer.empty()) {
                    url.host = "";
                    state = State::PathStart;
                } else {
                    auto host = parse_host(buffer, false);
                    if (!host) return std::nullopt;
                    url.host = *host == "localhost" ? "" : *host;
                    buffer.clear();
                    state = State::PathStart;
                }
            } else {
                buffer.push_back(c);
            }
            break;
        case State::PathStart:
            if (special) {
                state = State::Path;
                if (c != '/' && c != '\\') --p;
            } else if (c == '?') {
                url.query = "";
                state = State::Query;
            } else if (c == '#') {
                url.fragment = "";
                state = State::Fragment;
            } else if (c != kEof) {
                state = State::Path;
                if (c != '/') --p;
            }
            break;
        case State::Path:
            if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
                bool slash = c == '/' || (special && c == '\\');
                std::string seg = std::move(segment);
                segment.clear();
                if (double_dot(seg)) {
                    shorten_path();
                    // Ending in a dot segment leaves an empty last segment, which prints as a
                    // final slash: "/a/b/.." becomes "/a/".
                    if (!slash) url.path.emplace_back();
                } else if (single_dot(seg) && !slash) {
                    url.path.emplace_back();
                } else if (!single_dot(seg)) {
                    if (url.scheme == "file" && url.path.empty() && windows_drive_letter(seg, false)) {
                        // Rewrites "C|" as "C:", but only for the first segment of a file path.
                        seg[1] = ':';
                    }
                    url.path.push_back(seg);
                }
                if (c == '?') {
                    url.query = "";
                    state = State::Query;
                }
                if (c == '#') {
                    url.fragment = "";
                    state = State::Fragment;
                }
            } else {
                append_encoded(segment, c, EncodeSet::Path);
            }
            break;
        case State::OpaquePath:
            if (c == '?') {
                url.query = "";
                state = State::Query;
            } else if (c == '#') {
                url.fragment = "";
                state = State::Fragment;
            } else if (c != kEof) {
                append_encoded(url.path[0], c, EncodeSet::C0);
            }
            break;
        case State::Query:
            if (c == '#') {
                url.fragment = "";
                state = State::Fragment;
            } else if (c != kEof) {
                // Special schemes also encode the apostrophe in the query.
                append_encoded(*url.query, c, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
            }
            break;
        case State::Fragment:
            if (c != kEof) append_encoded(*url.fragment, c, EncodeSet::Fragment);
            break;
        }
        if (c == kEof && p >= in.size()) break;
    }
    return url;
}

}  // namespace framework
