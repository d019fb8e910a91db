#include "framework/headless.hpp"
#include "framework/platform.hpp"

namespace framework {

std::shared_ptr<Backend> make_platform_backend(int, char**) { return std::make_shared<HeadlessBackend>(); }

}  // namespace framework
