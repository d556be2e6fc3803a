#include "Core/ResourceDirectory.h"

#include "platform/paths/ExecutableLocation.h"

#include <mutex>

namespace ResourceDirectory {
namespace {

std::mutex overrideMutex;
std::filesystem::path overrideDirectory;

const std::filesystem::path& installedPath() {
    static const std::filesystem::path path = [] {
        const auto executableDirectory = ExecutableLocation::directory();
        if (executableDirectory.empty()) {
            return std::filesystem::path{};
        }
        return (executableDirectory.parent_path() / TASTOLINO_RESOURCE_SUBDIR).lexically_normal();
    }();
    return path;
}

} // namespace

std::filesystem::path path() {
    {
        std::lock_guard lock(overrideMutex);
        if (!overrideDirectory.empty()) {
            return overrideDirectory;
        }
    }
    return installedPath();
}

void setOverride(const std::filesystem::path& directory) {
    std::lock_guard lock(overrideMutex);
    overrideDirectory = directory;
}

} // namespace ResourceDirectory
