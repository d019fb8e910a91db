#include "deep_link.hpp"

namespace shell {

void handle_deep_link(framework::App&, const std::string&) {}

}  // namespace shell
