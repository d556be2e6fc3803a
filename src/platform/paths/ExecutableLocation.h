#pragma once

#include <filesystem>

namespace ExecutableLocation {

// The folder that holds the running executable, or an empty path if the system cannot tell.
std::filesystem::path directory();

} // namespace ExecutableLocation
