#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

struct sf_private_tag;

// Writes 16-bit PCM WAV files from interleaved float frames (clipped to -1...1).
class WaveFileWriter {
public:
    WaveFileWriter() = default;
    ~WaveFileWriter();
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    // Creates or replaces the file; on failure `error` says why.
    bool open(const std::filesystem::path& file, int sampleRate, int channels, std::string& error);
    bool write(const float* frames, std::size_t count, std::string& error);
    // Finishes the header; the destructor does it too.
    void close();

private:
    sf_private_tag* file_ = nullptr;
    int channels_ = 0;
};
