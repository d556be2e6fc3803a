#include "platform/paths/ResourceDirectory.h"

#include "platform/paths/ExecutableLocation.h"

namespace ResourceDirectory {

std::filesystem::path path() {
    static const std::filesystem::path installed = [] {
        const auto executableDirectory = ExecutableLocation::directory();
        if (executableDirectory.empty()) {
            return std::filesystem::path{};
        }
        return (executableDirectory.parent_path() / TASTOLINO_RESOURCE_SUBDIR).lexically_normal();
    }();
    return installed;
}

} // namespace ResourceDirectory
