#pragma once
// The backend the program runs on: the real windowing backend of this platform.

#include "framework/app.hpp"

namespace framework {

std::shared_ptr<Backend> make_platform_backend(int argc, char** argv);

}  // namespace framework
