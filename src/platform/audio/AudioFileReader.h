#pragma once

#include "platform/audio/DecodedSample.h"
#include "platform/files/FolderTree.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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

// Why a file was not decoded.
enum class Failure : std::uint8_t {
    none,
    unsupported, // not a format libsndfile reads, or not audio at all
    badFormat,   // more channels, or a lower or higher rate, than a key sound has
    empty,       // no frames
    tooLong,     // longer than the limit in seconds
    tooLarge,    // more decoded bytes than the limit
    damaged,     // ends before its header says it does, or a read failed
};

struct Limits {
    // Frames at the file's own rate: seconds × rate.
    double maximumSeconds = AudioFileReader::maximumSeconds;
    // 32-bit float samples, all channels.
    std::size_t maximumDecodedBytes = SIZE_MAX;
};

struct Outcome {
    std::optional<DecodedSample> sample;
    Failure failure = Failure::none;
    // The file's length as its header gives it (also when refused for its length).
    double seconds = 0.0;
};

// Decodes from a descriptor of a regular file that the caller opened, checked and closes; its
// position must be at the start.
Outcome readDescriptor(int descriptor, const Limits& limits);

// A file of a folder that came from outside, opened as FolderTree::openRegularFileBelow() opens
// it (no links, regular files only, never blocking); `opened` says why it could not be opened.
Outcome readBelow(const std::filesystem::path& root, const std::string& relative,
                  const Limits& limits, FolderTree::Result& opened);

} // namespace AudioFileReader
