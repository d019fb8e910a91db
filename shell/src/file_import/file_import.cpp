#include "file_import.hpp"

namespace shell {

void handle_opened_files(framework::App&, std::vector<std::filesystem::path>) {}

}  // namespace shell
