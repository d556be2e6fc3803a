#pragma once

#include <filesystem>

// Where the program's resources (samples, icons, help page) live: <prefix>/share/tastolino beside
// <prefix>/bin, in an installation and in the build tree alike. The one place that knows it.
namespace ResourceDirectory {

// The resource folder of the running executable (its folder's sibling share/tastolino), or an
// empty path when the system cannot tell where the executable is.
std::filesystem::path path();

} // namespace ResourceDirectory
