#pragma once

#include "platform/files/FolderTree.h"

#include <filesystem>
#include <string>

// Unpacks .zip and .tar.gz archives (libarchive) that come from outside. Nothing in them is
// trusted: every entry must be a folder or a regular file whose name stays inside the target
// folder, and the number of entries and the bytes actually unpacked are held to limits as they
// come, whatever the archive's headers claim. Folders that entries' names make on their way count
// as entries, and each entry is checked before anything of it is written.
namespace ArchiveExtractor {

struct Result {
    // FolderTree's reasons, and `damaged` (the archive itself) on top.
    FolderTree::Failure failure = FolderTree::Failure::none;
    bool damaged = false;
    // The entry it is about, as the archive names it; empty for the archive as a whole.
    std::string entry;
    // What the archive library said, for a damaged archive or entry.
    std::string detail;
    explicit operator bool() const { return failure == FolderTree::Failure::none && !damaged; }
};

// Unpacks `archive` into the existing, empty folder `into`. On failure `into` may hold part of
// it; the caller removes it. Never blocks on a FIFO in place of the archive.
Result extract(const std::filesystem::path& archive, const std::filesystem::path& into,
               const FolderTree::Limits& limits);

} // namespace ArchiveExtractor
