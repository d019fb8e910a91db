#include "framework/args.hpp"

namespace framework {

std::string argument_error(const std::string& command, const std::string& key, const std::string& problem) {
    return "invalid args `" + key + "` for command `" + command + "`: " + problem;
}

namespace {

const json* find_key(const json& args, const std::string& key, const std::string& command, std::string& error) {
    if (!args.is_object() || !args.contains(key)) {
        error = argument_error(command, key, "command " + command + " missing required key " + key);
        return nullptr;
    }
    return &args.at(key);
}

}  // namespace

std::optional<std::string> arg_string(const json& args, const std::string& key, const std::string& command,
                                      std::string& error) {
    const json* v = find_key(args, key, command, error);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
        error = argument_error(command, key, "invalid type: " + std::string(v->type_name()) + ", expected a string");
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<bool> arg_bool(const json& args, const std::string& key, const std::string& command,
                             std::string& error) {
    const json* v = find_key(args, key, command, error);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) {
        error = argument_error(command, key, "invalid type: " + std::string(v->type_name()) + ", expected a boolean");
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<json> arg_array(const json& args, const std::string& key, const std::string& command,
                              std::string& error) {
    const json* v = find_key(args, key, command, error);
    if (!v) return std::nullopt;
    if (!v->is_array()) {
        error = argument_error(command, key, "invalid type: " + std::string(v->type_name()) + ", expected a sequence");
        return std::nullopt;
    }
    return *v;
}

std::optional<std::string> arg_optional_string(const json& args, const std::string& key, const std::string& command,
                                               std::string& error, bool& present) {
    present = args.is_object() && args.contains(key) && !args.at(key).is_null();
    if (!present) return std::nullopt;
    return arg_string(args, key, command, error);
}

}  // namespace framework
