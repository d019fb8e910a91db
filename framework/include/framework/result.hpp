#pragma once
// The answer of a command or an operation: a JSON value, or an error text.
// Errors are plain texts all the way to the page; no exceptions cross a command boundary.

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <variant>

namespace framework {

using json = nlohmann::json;

class Result {
public:
    static Result ok(json value = nullptr) { return Result(std::move(value), false); }
    static Result err(std::string text) { return Result(json(std::move(text)), true); }

    bool is_ok() const { return !failed_; }
    bool is_err() const { return failed_; }
    const json& value() const { return value_; }
    // The error text; empty for a success.
    std::string error() const { return failed_ ? value_.get<std::string>() : std::string(); }

private:
    Result(json value, bool failed) : value_(std::move(value)), failed_(failed) {}
    json value_;
    bool failed_;
};

// Outcome of an operation without a value: empty text means success.
struct Status {
    std::string error;
    bool ok() const { return error.empty(); }
    static Status success() { return {}; }
    static Status failure(std::string text) { return {std::move(text)}; }
};

}  // namespace framework
