#pragma once

#include "platform/audio/DecodedSample.h"

#include <filesystem>
#include <optional>

// Decodes sample files with libsndfile.
namespace AudioFileReader {

// What a key sound can be. A file outside these bounds is refused from its header, before any of
// it is decoded: a header that claims hours of audio must not cost memory or time.
inline constexpr int minimumSampleRate = 8000;
inline constexpr int maximumSampleRate = 192000;
inline constexpr int maximumChannels = 2;
inline constexpr int maximumSeconds = 10;

// The whole file, or nothing when it is not a regular file, cannot be opened or read, holds no
// frames, is outside the bounds above, or does not fit in memory. Never blocks on a FIFO.
std::optional<DecodedSample> read(const std::filesystem::path& file);

} // namespace AudioFileReader
