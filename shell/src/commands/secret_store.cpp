/*
 * Implements the in-memory store and the text form of a status. Each of read, add, update and
 * remove first goes through one helper, which logs the call and may return a status set by a test;
 * only without one does it touch the item map. The query is part of the map key, so a current and
 * a legacy item with the same service and account live side by side.
 */
#include "commands/secret_store.hpp"

namespace shell {

std::string status_text(const SecretStatus& status) {
    if (!status.description.empty()) return status.description;
    return "error code " + std::to_string(status.code);
}

// The call is logged before the failure lookup, so calls that are made to fail appear in the log
// too. The pointer refers into the failure map, and callers copy the status at once.
const SecretStatus* MemorySecretStore::imposed(Op op, SecretQuery query, const char* name) {
    calls_.push_back(std::string(name) + (query == SecretQuery::Current ? " current" : " legacy"));
    auto it = failures_.find({op, query});
    return it == failures_.end() ? nullptr : &it->second;
}

SecretStatus MemorySecretStore::read(SecretQuery query, const std::string& service, const std::string& account,
                                     std::string& data) {
    if (auto* s = imposed(Op::Read, query, "read")) return *s;
    auto it = items_.find({query, service, account});
    if (it == items_.end()) return SecretStatus::not_found();
    data = it->second;
    return SecretStatus::success();
}

SecretStatus MemorySecretStore::add(SecretQuery query, const std::string& service, const std::string& account,
                                    const std::string& data) {
    if (auto* s = imposed(Op::Add, query, "add")) return *s;
    // emplace leaves an existing value untouched, so a duplicate add changes nothing.
    if (!items_.emplace(std::make_tuple(query, service, account), data).second) return {kSecretDuplicate, {}};
    return SecretStatus::success();
}

SecretStatus MemorySecretStore::update(SecretQuery query, const std::string& service, const std::string& account,
                                       const std::string& data) {
    if (auto* s = imposed(Op::Update, query, "update")) return *s;
    auto it = items_.find({query, service, account});
    if (it == items_.end()) return SecretStatus::not_found();
    it->second = data;
    return SecretStatus::success();
}

SecretStatus MemorySecretStore::remove(SecretQuery query, const std::string& service, const std::string& account) {
    if (auto* s = imposed(Op::Remove, query, "remove")) return *s;
    return items_.erase({query, service, account}) ? SecretStatus::success() : SecretStatus::not_found();
}

// Looks straight into the map, so checking an item neither adds to the call log nor meets an
// imposed failure.
std::optional<std::string> MemorySecretStore::item(SecretQuery query, const std::string& service,
                                                   const std::string& account) const {
    auto it = items_.find({query, service, account});
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

}  // namespace shell
