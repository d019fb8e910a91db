#pragma once
// Reading command arguments: each argument by its key, converted to its type. A missing key or a
// value of the wrong type gives the argument error naming the argument and the command.

#include "framework/expected.hpp"
#include "framework/result.hpp"

#include <optional>
#include <string>

namespace framework {

std::string argument_error(const std::string& command, const std::string& key, const std::string& problem);

// Each gives the value, or the argument error.
Expected<std::string> arg_string(const json& args, const std::string& key, const std::string& command);
Expected<bool> arg_bool(const json& args, const std::string& key, const std::string& command);
Expected<json> arg_array(const json& args, const std::string& key, const std::string& command);
// An optional argument: absent or null gives an empty optional, not an error.
Expected<std::optional<std::string>> arg_optional_string(const json& args, const std::string& key,
                                                         const std::string& command);

}  // namespace framework
