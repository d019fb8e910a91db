/*
 * Reads typed arguments out of a command's JSON and turns a missing or mistyped value into error
 * text instead of an exception. The required readers share typed_value, which looks up the key and
 * tests its type; the optional reader handles absence itself and hands the rest to arg_string.
 */
#include "framework/args.hpp"

namespace framework {

std::string argument_error(const std::string& command, const std::string& key, const std::string& problem) {
    return "invalid args `" + key + "` for command `" + command + "`: " + problem;
}

namespace {

// The value under `key` when it has the type `is_type` accepts; `type_name` goes into the error text.
Expected<const json*> typed_value(const json& args, const std::string& key, const std::string& command,
                                  bool (json::*is_type)() const noexcept, const char* type_name) {
    // at() throws for a missing key or a value that is not an object, so both cases are refused
    // first.
    if (!args.is_object() || !args.contains(key))
        return fail(argument_error(command, key, "command " + command + " missing required key " + key));
    const json& v = args.at(key);
    if (!(v.*is_type)())
        return fail(argument_error(command, key,
                                   "invalid type: " + std::string(v.type_name()) + ", expected " + type_name));
    // Points into `args`, so it is valid only while `args` lives unchanged.
    return &v;
}

}  // namespace

Expected<std::string> arg_string(const json& args, const std::string& key, const std::string& command) {
    auto v = typed_value(args, key, command, &json::is_string, "a string");
    if (!v) return fail(v.error());
    return (*v)->get<std::string>();
}

Expected<bool> arg_bool(const json& args, const std::string& key, const std::string& command) {
    auto v = typed_value(args, key, command, &json::is_boolean, "a boolean");
    if (!v) return fail(v.error());
    return (*v)->get<bool>();
}

Expected<json> arg_array(const json& args, const std::string& key, const std::string& command) {
    auto v = typed_value(args, key, command, &json::is_array, "a sequence");
    if (!v) return fail(v.error());
    // Copies the array out; the types of its elements are left to the caller.
    return **v;
}

Expected<std::optional<std::string>> arg_optional_string(const json& args, const std::string& key,
                                                         const std::string& command) {
    // Absent and null both mean "not given", while a value such as 5 is still an error.
    if (!args.is_object() || !args.contains(key) || args.at(key).is_null()) return std::optional<std::string>{};
    auto v = arg_string(args, key, command);
    if (!v) return fail(v.error());
    return std::optional<std::string>{std::move(*v)};
}

}  // namespace framework
