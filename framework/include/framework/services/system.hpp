#pragma once
// Operating-system information and process control.

#include "framework/app.hpp"

namespace framework {

std::unique_ptr<Service> make_os_service();
std::unique_ptr<Service> make_process_service();

}  // namespace framework
