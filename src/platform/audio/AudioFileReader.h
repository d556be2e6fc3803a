#pragma once

#include "platform/audio/DecodedSample.h"

#include <filesystem>
#include <optional>

// Decodes sample files with libsndfile.
namespace AudioFileReader {

// The whole file, or nothing when it cannot be opened or read, holds no frames, has more than one
// 32-bit frame count can hold, or does not fit in memory.
std::optional<DecodedSample> read(const std::filesystem::path& file);

} // namespace AudioFileReader
