#pragma once
// A service that is registered (and so holds its place in the order) but offers no page commands
// on this platform; its allowed commands answer "<service>|<command> is not available on this platform".

#include "framework/app.hpp"

namespace framework {

std::unique_ptr<Service> make_named_service(std::string name);

}  // namespace framework
