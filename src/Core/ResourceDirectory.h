#pragma once

#include <filesystem>

// Where the program's resources (samples, icons, help page) live: <prefix>/share/tastolino beside
// <prefix>/bin, in an installation and in the build tree alike. The one place that knows it.
namespace ResourceDirectory {

// The resource folder of the running executable (its folder's sibling share/tastolino), or the
// folder set with setOverride().
std::filesystem::path path();

// Makes path() answer `directory` until cleared with an empty path. For tests and tools that work
// on a resource folder of their own.
void setOverride(const std::filesystem::path& directory);

} // namespace ResourceDirectory
