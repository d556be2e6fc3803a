#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <filesystem>

// Adds a sound pack to the packs folder from a folder or a .zip or .tar.gz archive. The pack is
// copied or unpacked into a hidden folder beside the packs (the same file system), checked there
// completely, every sound decoded, and only then moved into place with one rename. A pack that
// fails leaves nothing behind. Slow: run it off the main thread.
namespace SoundPackImporter {

inline constexpr std::size_t maximumEntries = 2000;
inline constexpr std::uintmax_t maximumUnpackedBytes = std::uintmax_t{200} << 20;
// Names in a path below the pack's top folder, the file's own included.
inline constexpr std::size_t maximumDepth = 16;
// Where an import works before its pack is in place; such folders are never packs.
inline constexpr const char* workFolderPrefix = ".import-";

struct Result {
    bool added = false;
    // The pack's folder name below the packs folder, and its name in lists.
    QString id;
    QString name;
    // Why it was not added, naming the file.
    QString error;
};

// Imports `source`. A name in `takenNames` (compared without case) gets " (2)", " (3)", ...
Result import(const std::filesystem::path& source, const std::filesystem::path& packsFolder,
              const QStringList& takenNames);

} // namespace SoundPackImporter
