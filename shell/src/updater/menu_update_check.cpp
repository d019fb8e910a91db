#include "menu_update_check.hpp"

namespace shell {

// Stand-ins until the updater is linked in: its own definitions replace these weak ones.
__attribute__((weak)) void spawn_menu_update_check(framework::App& app) {
    app.spawn([&app] { menu_update_check_task(app); });
}

__attribute__((weak)) void menu_update_check_task(framework::App&) {}

}  // namespace shell
