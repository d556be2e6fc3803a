#include "platform/paths/ExecutableLocation.h"

#include <system_error>

namespace ExecutableLocation {

std::filesystem::path directory() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return executable.parent_path();
}

} // namespace ExecutableLocation
