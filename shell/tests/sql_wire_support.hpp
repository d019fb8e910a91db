#pragma once
// Tests of the binary SQL calls: bodies written as the page writes them (values typed by the page's
// rules, with JSON's encoding deciding wherever it would), answers read back into the JSON road's
// form, and a call made through the application's binary-call entry as the window's page.

#include "framework/binary_calls.hpp"
#include "framework/test_app.hpp"

#include <cmath>
#include <cstring>
#include <future>
#include <map>

namespace shell::testing {

using framework::json;

// The length of UTF-8 `s` in UTF-16 units.
inline std::uint32_t utf16_units(std::string_view s) {
    std::uint32_t units = 0;
    for (unsigned char c : s) units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    return units;
}

class WireWriter {
public:
    // Where texts go when the page hands them over beside the body (values of kind 6), or null.
    std::string* call_text = nullptr;
    void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    template <class T> void fixed(T v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void u32(std::uint32_t v) { fixed(v); }
    void text(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        out.append(s);
    }
    // A value as the page sends the JavaScript value this JSON stands for.
    void value(const json& v) {
        constexpr double kSafe = 9007199254740991.0;
        if (v.is_null()) return u8(0);
        if (v.is_boolean()) {
            u8(1);
            return fixed<std::int64_t>(v.get<bool>() ? 1 : 0);
        }
        if (v.is_number_integer() && std::fabs(v.get<double>()) <= kSafe) {
            u8(1);
            return fixed(v.get<std::int64_t>());
        }
        if (v.is_number_float() && std::isfinite(v.get<double>()) && v.get<double>() != std::trunc(v.get<double>())) {
            u8(2);
            return fixed(v.get<double>());
        }
        if (v.is_string() && call_text) {
            u8(6);
            u32(utf16_units(v.get_ref<const std::string&>()));
            call_text->append(v.get_ref<const std::string&>());
            return;
        }
        if (v.is_string()) {
            u8(3);
            return text(v.get_ref<const std::string&>());
        }
        u8(5);
        text(v.dump());
    }
    void values(const json& list) {
        u32(static_cast<std::uint32_t>(list.is_array() ? list.size() : 0));
        if (list.is_array())
            for (const auto& v : list) value(v);
    }
    std::string out;
};

// {sql, params} statements as one transaction body, each text once; with `call_text`, the text values
// as the page hands them over (beside the body, which then ends with them).
inline std::string wire_transaction(const std::string& db, const json& statements, bool call_text = false) {
    std::map<std::string, std::uint32_t> index;
    std::vector<std::string> texts;
    for (const auto& s : statements) {
        const std::string& sql = s.at("sql").get_ref<const std::string&>();
        if (index.emplace(sql, static_cast<std::uint32_t>(texts.size())).second) texts.push_back(sql);
    }
    WireWriter w;
    std::string values_text;
    if (call_text) w.call_text = &values_text;
    w.text(db);
    w.u32(static_cast<std::uint32_t>(texts.size()));
    for (const auto& t : texts) w.text(t);
    w.u32(static_cast<std::uint32_t>(statements.size()));
    for (const auto& s : statements) {
        w.u32(index.at(s.at("sql").get<std::string>()));
        w.values(s.value("params", json::array()));
    }
    if (call_text) w.text(values_text);
    return w.out;
}

inline std::string wire_select(const std::string& db, const std::string& query, const json& values) {
    WireWriter w;
    w.text(db);
    w.text(query);
    w.values(values);
    return w.out;
}

// A select's answer as the JSON road's rows.
inline json wire_rows(std::string_view answer) {
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        if (at + n > answer.size()) throw std::runtime_error("short answer");
        auto part = answer.substr(at, n);
        at += n;
        return part;
    };
    auto u32 = [&] {
        std::uint32_t v;
        std::memcpy(&v, take(4).data(), 4);
        return v;
    };
    auto text = [&] { return std::string(take(u32())); };
    json rows = json::array();
    for (std::uint32_t s = u32(); s > 0; --s) {
        std::vector<std::string> names;
        for (std::uint32_t c = u32(); c > 0; --c) names.push_back(text());
        std::uint32_t count = u32();
        std::string_view texts = take(u32());
        // The next text cell: as many characters of the set's texts as make `units` UTF-16 units.
        auto next_text = [&texts](std::uint32_t units) {
            std::size_t bytes = 0;
            while (units > 0) {
                if (bytes >= texts.size()) throw std::runtime_error("text cells beyond the set's texts");
                auto c = static_cast<unsigned char>(texts[bytes]);
                std::size_t width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                std::uint32_t counted = width == 4 ? 2 : 1;
                if (counted > units) throw std::runtime_error("a text cell ends inside a character");
                units -= counted;
                bytes += width;
            }
            std::string cell(texts.substr(0, bytes));
            texts.remove_prefix(bytes);
            return cell;
        };
        for (std::uint32_t r = count; r > 0; --r) {
            json row = json::object();
            for (const auto& name : names) {
                switch (take(1)[0]) {
                case 0: row[name] = nullptr; break;
                case 1: { std::int64_t v; std::memcpy(&v, take(8).data(), 8); row[name] = v; break; }
                case 2: { double v; std::memcpy(&v, take(8).data(), 8); row[name] = v; break; }
                case 3: row[name] = next_text(u32()); break;
                case 4: {
                    json bytes = json::array();
                    for (unsigned char b : text()) bytes.push_back(static_cast<unsigned>(b));
                    row[name] = bytes;
                    break;
                }
                default: throw std::runtime_error("unknown cell kind");
                }
            }
            rows.push_back(std::move(row));
        }
        if (!texts.empty()) throw std::runtime_error("texts left over in a row set");
    }
    if (at != answer.size()) throw std::runtime_error("trailing bytes in the answer");
    return rows;
}

// One binary call as the page at `page_uri` in window `label` makes it.
inline framework::BinaryAnswer binary_call(framework::TestApp& t, const std::string& command, std::string body,
                                           bool key_ok = true, const std::string& label = "main",
                                           const std::string& page_uri = "desktop://localhost/") {
    auto done = std::make_shared<std::promise<framework::BinaryAnswer>>();
    auto future = done->get_future();
    t.app->state<framework::BinaryCalls>().handle(*t.app, label, page_uri, key_ok, command, std::move(body),
                                                  [done](framework::BinaryAnswer a) { done->set_value(std::move(a)); });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        throw std::runtime_error("no answer to " + command);
    return future.get();
}

}  // namespace shell::testing
