#include "release.hpp"

#include "bundle/context.hpp"

namespace shell {

const std::string& release_name() {
    static const std::string name = std::string(bundle::kPackageName) + "@" + bundle::kVersion;
    return name;
}

}  // namespace shell
