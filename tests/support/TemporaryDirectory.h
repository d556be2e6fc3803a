#pragma once

#include <filesystem>

// A fresh directory under the system's temporary folder, removed with everything in it when the
// object goes away.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Creates an empty file (and its parent folders) at `relative` below the directory.
    std::filesystem::path touch(const std::filesystem::path& relative) const;

private:
    std::filesystem::path path_;
};
