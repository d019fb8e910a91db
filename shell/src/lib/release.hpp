#pragma once

#include <string>

namespace shell {

// "wexly-desktop@0.4.1": computed once, on first use, safe against a concurrent first use; lives
// for the whole process.
const std::string& release_name();

}  // namespace shell
