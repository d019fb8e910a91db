/*
 * Parses and orders semantic versions, reads RFC 3339 times and names the platform this program
 * was built for. The parsers accept the whole text or return nothing, and the updater leans on
 * that: signed_version() finds the version by trying word after word. compare_semver() in turn
 * relies on what parse_semver() has enforced, above all on numbers without leading zeros.
 */
#include "framework/services/updater.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace framework {
namespace {

// Empty text is not a number here, which spares the callers a separate test.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "0" is accepted and "01" is not. A number too large for 64 bits makes from_chars() report an
// error and is refused instead of wrapping round.
bool numeric_part(std::string_view s, std::uint64_t& out) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool identifier_ok(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

// Empty pieces are kept, so "1..2" gives "1", "" and "2" and the callers can turn the gap down.
// The pieces are views into `s`.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        auto pos = s.find(sep, start);
        out.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) return out;
        start = pos + 1;
    }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    // Cut off first because build metadata may itself hold a "-": "1.0.0+a-b" has no pre-release.
    // It is checked and then dropped, so it plays no part in comparisons.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.'))
            if (!identifier_ok(id)) return std::nullopt;
        text = text.substr(0, plus);
    }
    // The first "-" starts the pre-release and later ones belong to its identifiers:
    // "1.0.0-rc-1.2" gives "rc-1" and "2".
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        for (auto id : split(text.substr(dash + 1), '.')) {
            if (!identifier_ok(id)) return std::nullopt;
            if (all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
            v.pre.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    auto core = split(text, '.');
    // Exactly three numbers are needed, so "1.2" is refused; "v1.2.3" fails at the next test.
    if (core.size() != 3) return std::nullopt;
    if (!numeric_part(core[0], v.major) || !numeric_part(core[1], v.minor) || !numeric_part(core[2], v.patch))
        return std::nullopt;
    return v;
}

// Returns -1, 0 or 1 as `a` ranks below, level with or above `b`.
int compare_semver(const SemVer& a, const SemVer& b) {
    for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
        if (x != y) return x < y ? -1 : 1;
    // A release ranks above its pre-releases.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
    for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
        const auto &x = a.pre[i], &y = b.pre[i];
        bool xn = all_digits(x), yn = all_digits(y);
        if (xn && yn) {
            // Without leading zeros the longer number is the larger one, and equal lengths compare
            // as text. So 9 ranks below 10, and numbers of any length work without conversion.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (x != y) return x < y ? -1 : 1;
        } else if (xn != yn) {
            return xn ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
        } else if (x != y) {
            // Compared by character code, so "Beta" ranks below "alpha".
            return x < y ? -1 : 1;
        }
    }
    if (a.pre.size() == b.pre.size()) return 0;
    // With the shared identifiers equal, the longer list wins: 1.0.0-rc is below 1.0.0-rc.1.
    return a.pre.size() < b.pre.size() ? -1 : 1;
}

std::optional<OffsetDateTime> parse_rfc3339(std::string_view s) {
    // Reads a field of fixed width. It checks the bounds itself and takes digits only, so a sign
    // or a space is refused.
    auto num = [&](std::size_t pos, std::size_t len, int& out) {
        if (pos + len > s.size() || !all_digits(s.substr(pos, len))) return false;
        std::from_chars(s.data() + pos, s.data() + pos + len, out);
        return true;
    };
    OffsetDateTime d;
    // The order matters: the length is tested before s[4] and the later separators are read, as a
    // short text would otherwise be indexed past its end.
    if (!num(0, 4, d.year) || s.size() < 19 || s[4] != '-' || !num(5, 2, d.month) || s[7] != '-' ||
        !num(8, 2, d.day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !num(11, 2, d.hour) ||
        s[13] != ':' || !num(14, 2, d.minute) || s[16] != ':' || !num(17, 2, d.second))
        return std::nullopt;
    std::size_t pos = 19;
    if (pos < s.size() && s[pos] == '.') {
        std::size_t start = ++pos;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
        std::size_t digits = pos - start;
        if (digits == 0) return std::nullopt;
        std::uint32_t ns = 0;
        // Scales the fraction to nine digits: ".25" becomes 250000000. Digits past the ninth are
        // accepted but cut off, not rounded.
        for (std::size_t i = 0; i < 9; ++i) ns = ns * 10 + (i < digits ? s[start + i] - '0' : 0);
        d.nanosecond = ns;
    }
    // The offset is required; a time without "Z" or "+hh:mm" is refused.
    if (pos >= s.size()) return std::nullopt;
    if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        int oh = 0, om = 0;
        if (!num(pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !num(pos + 4, 2, om)) return std::nullopt;
        if (oh > 23 || om > 59) return std::nullopt;
        // "+05:30" gives 19800 and "-08:00" gives -28800. The date and time fields stay as
        // written, with the offset beside them; nothing is converted to UTC.
        d.offset_seconds = (s[pos] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    // February has 29 here and the leap year test below corrects it. The month is checked before
    // it is used as an index.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    if (d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
    if (d.day > days[d.month - 1] || (d.month == 2 && d.day == 29 && !leap)) return std::nullopt;
    // 60 is accepted for a leap second, at any time of day.
    if (d.hour > 23 || d.minute > 59 || d.second > 60) return std::nullopt;
    return d;
}

// Gives the key that read_manifest() looks up under "platforms", such as "linux-x86_64". It is
// settled at compile time and so describes the build, not the machine: a 32-bit x86 build asks for
// "i686" on a 64-bit system too.
std::string updater_target() {
#if defined(__APPLE__)
    std::string os = "darwin";
#elif defined(_WIN32)
    std::string os = "windows";
#else
    std::string os = "linux";
#endif
#if defined(__x86_64__)
    std::string arch = "x86_64";
#elif defined(__aarch64__)
    std::string arch = "aarch64";
#elif defined(__i386__)
    std::string arch = "i686";
#elif defined(__arm__)
    std::string arch = "armv7";
#else
    std::string arch = "unknown";
#endif
    return os + "-" + arch;
}

}  // namespace framework
