#include "commands/app_commands.hpp"
#include "commands/secure_storage.hpp"
#include "commands/sql_transaction.hpp"
#include "deep_link/deep_link.hpp"
#include "dispatcher.hpp"
#include "updater/updater.hpp"
#include "window/chrome.hpp"

namespace shell {

const std::vector<CommandEntry>& command_table() {
    static const std::vector<CommandEntry> table = {
        {"quit_app", CommandKind::Task, quit_app},
        {"show_window", CommandKind::Task, show_window},
        {"hide_window", CommandKind::Task, hide_window},
        {"get_app_version", CommandKind::AtOnce, get_app_version},
        {"open_url_external", CommandKind::Task, open_url_external},
        {"set_macos_toolbar", CommandKind::Task, set_macos_toolbar},
        {"check_connectivity", CommandKind::Task, check_connectivity},
        {"drain_deep_links", CommandKind::AtOnce, drain_deep_links},
        {"secure_storage_get", CommandKind::AtOnce, secure_storage_get, true},
        {"secure_storage_set", CommandKind::AtOnce, secure_storage_set, true},
        {"secure_storage_remove", CommandKind::AtOnce, secure_storage_remove, true},
        {"execute_sql_transaction", CommandKind::Task, execute_sql_transaction},
        {"check_for_updates", CommandKind::Task, check_for_updates},
        {"download_and_install_update", CommandKind::Task, download_and_install_update},
    };
    return table;
}

}  // namespace shell
