#include "framework/services/fs.hpp"

namespace framework {

std::optional<std::string> check_fs_scope(const Capability& capability, const AppDirs& dirs, const FsGrants& grants,
                                          const std::string& command, const std::filesystem::path& path) {
    auto normalized = normalize_absolute(path);
    std::string refusal = "forbidden path: " + path.string();
    if (normalized.empty()) return refusal;
    for (const auto& entry : capability.fs_scope)
        if (scope_matches(expand_scope_pattern(entry.path, dirs), normalized)) return std::nullopt;
    auto it = capability.fs_command_scope.find(command);
    if (it == capability.fs_command_scope.end()) return refusal;
    // The wider command scope only reaches files the user chose in the save dialog.
    if (!grants.granted(normalized)) return refusal;
    for (const auto& entry : it->second)
        if (scope_matches(expand_scope_pattern(entry.path, dirs), normalized)) return std::nullopt;
    return refusal;
}

}  // namespace framework
