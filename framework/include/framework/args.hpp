#pragma once
// Reading command arguments: each argument by its key, converted to its type. A missing key or a
// value of the wrong type gives the argument error naming the argument and the command.

#include "framework/result.hpp"

#include <optional>
#include <string>

namespace framework {

std::string argument_error(const std::string& command, const std::string& key, const std::string& problem);

// Each returns the value, or nothing with `error` set to the argument error.
std::optional<std::string> arg_string(const json& args, const std::string& key, const std::string& command,
                                      std::string& error);
std::optional<bool> arg_bool(const json& args, const std::string& key, const std::string& command,
                             std::string& error);
std::optional<json> arg_array(const json& args, const std::string& key, const std::string& command,
                              std::string& error);
// An optional argument: absent or null gives an empty optional without error.
std::optional<std::string> arg_optional_string(const json& args, const std::string& key, const std::string& command,
                                               std::string& error, bool& present);

}  // namespace framework
