#include "menu_update_check.hpp"

namespace shell {

void spawn_menu_update_check(framework::App& app) {
    app.spawn([&app] { menu_update_check_task(app); });
}

// The check itself belongs to the updater; until it is in, the task has nothing to do.
void menu_update_check_task(framework::App&) {}

}  // namespace shell
