#pragma once
// The update check started from the application menu.

#include "framework/app.hpp"

namespace shell {

// Starts `menu_update_check_task` on the task pool and drops its handle.
// The task checks for updates; when there is none, or the check failed, it hands the dialog that
// says so to the main thread.
void spawn_menu_update_check(framework::App& app);
void menu_update_check_task(framework::App& app);

}  // namespace shell
