#pragma once

#include "Core/SoundProfileID.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// Sample files and measurements for tests of the sound engine.
namespace SampleFixture {

// A 16-bit sine tone with short fades, so that its pitch tells which sample sounded.
void writeTone(const std::filesystem::path& file, double frequency, double seconds,
               int sampleRate = 48000, int channels = 1);
// A WAV file with a header and no frames.
void writeEmpty(const std::filesystem::path& file);
// An RF64 file that declares 2^32 frames of 8-bit audio (sparse on disk).
void writeFourGigaFrames(const std::filesystem::path& file);

// A 16-bit mono 48 kHz WAV file whose data chunk is `dataBytes` of holes (sparse on disk).
void writeHollowWave(const std::filesystem::path& file, std::uint32_t dataBytes);

// A sound file's frames, interleaved, with its format.
struct Recording {
    std::vector<float> samples;
    int channels = 0;
    int sampleRate = 0;
    int format = 0; // libsndfile's format code
};
Recording read(const std::filesystem::path& file);

// Where a profile's sample lives below a resource folder.
std::filesystem::path sampleFile(const std::filesystem::path& resourceRoot, SoundProfileID profile,
                                 const char* name);

// Interleaved stereo, split.
struct Channels {
    std::vector<float> left;
    std::vector<float> right;
};
Channels split(const std::vector<float>& interleaved);
double rms(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX);
// The pitch of a pure tone, from its zero crossings.
double frequency(const std::vector<float>& samples, int sampleRate);

} // namespace SampleFixture
