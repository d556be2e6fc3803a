#include "support/SampleFixture.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>

namespace SampleFixture {

namespace {

void appendLittleEndian32(std::string& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// A "fmt " chunk for mono PCM at 48 kHz with `bits` per sample.
void appendMonoPcmFormat(std::string& header, std::uint32_t bits) {
    const std::uint32_t bytesPerFrame = bits / 8;
    header += "fmt ";
    appendLittleEndian32(header, 16);
    appendLittleEndian32(header, 1 | (1u << 16)); // PCM, mono
    appendLittleEndian32(header, 48000);          // sample rate
    appendLittleEndian32(header, 48000 * bytesPerFrame);
    appendLittleEndian32(header, bytesPerFrame | (bits << 16)); // block align, bits
}

// The header, then `holeBytes` of nothing that take no room on disk.
void writeHeaderOverHoles(const std::filesystem::path& file, const std::string& header,
                          std::uint64_t holeBytes) {
    {
        std::ofstream out(file, std::ios::binary);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
    }
    std::filesystem::resize_file(file, header.size() + holeBytes);
}

} // namespace

void writeTone(const std::filesystem::path& file, double frequency, double seconds, int sampleRate,
               int channels) {
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (out == nullptr) {
        throw std::runtime_error("cannot write " + file.string());
    }
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    const auto fade = static_cast<std::size_t>(0.002 * sampleRate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        double envelope = 1.0;
        if (i < fade) {
            envelope = static_cast<double>(i) / static_cast<double>(fade);
        } else if (frames - i < fade) {
            envelope = static_cast<double>(frames - i) / static_cast<double>(fade);
        }
        const double value =
            0.5 * envelope *
            std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate);
        for (int c = 0; c < channels; ++c) {
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(value);
        }
    }
    sf_writef_float(out, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(out);
}

void writeEmpty(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (out == nullptr) {
        throw std::runtime_error("cannot write " + file.string());
    }
    sf_close(out);
}

void writeFourGigaFrames(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    // RF64 layout: "RF64" <size> "WAVE" "ds64" <28> riffSize dataSize sampleCount tableLength
    // "fmt " ... "data" <0xFFFFFFFF>; the 64-bit sizes in ds64 are the real ones.
    constexpr std::uint64_t frames = std::uint64_t{1} << 32;
    std::string header;
    auto put32 = [&](std::uint32_t v) {
        appendLittleEndian32(header, v);
    };
    auto put64 = [&](std::uint64_t v) {
        put32(static_cast<std::uint32_t>(v));
        put32(static_cast<std::uint32_t>(v >> 32));
    };
    header += "RF64";
    put32(0xFFFFFFFFu);
    header += "WAVE";
    header += "ds64";
    put32(28);
    const std::uint64_t headerSize = 12 + 36 + 24 + 8;
    put64(headerSize - 8 + frames);
    put64(frames);
    put64(frames);
    put32(0);
    appendMonoPcmFormat(header, 8);
    header += "data";
    put32(0xFFFFFFFFu);
    writeHeaderOverHoles(file, header, frames);
}

void writeHollowWave(const std::filesystem::path& file, std::uint32_t dataBytes) {
    std::filesystem::create_directories(file.parent_path());
    std::string header;
    auto put32 = [&](std::uint32_t v) {
        appendLittleEndian32(header, v);
    };
    header += "RIFF";
    put32(36 + dataBytes);
    header += "WAVE";
    appendMonoPcmFormat(header, 16);
    header += "data";
    put32(dataBytes);
    writeHeaderOverHoles(file, header, dataBytes);
}

Recording read(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    if (in == nullptr) {
        throw std::runtime_error("cannot read " + file.string());
    }
    Recording recording;
    recording.channels = info.channels;
    recording.sampleRate = info.samplerate;
    recording.format = info.format;
    recording.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(in, recording.samples.data(), info.frames);
    sf_close(in);
    return recording;
}

std::filesystem::path sampleFile(const std::filesystem::path& resourceRoot, SoundProfileID profile,
                                 const char* name) {
    return resourceRoot / "Sounds" / std::string(profile.rawValue()) / name;
}

Channels split(const std::vector<float>& interleaved) {
    Channels channels;
    channels.left.reserve(interleaved.size() / 2);
    channels.right.reserve(interleaved.size() / 2);
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        channels.left.push_back(interleaved[i]);
        channels.right.push_back(interleaved[i + 1]);
    }
    return channels;
}

double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    to = std::min(to, samples.size());
    if (from >= to) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

double frequency(const std::vector<float>& samples, int sampleRate) {
    // Only where the tone is clearly present, to keep fades and silence out of the count.
    double peak = 0.0;
    for (float s : samples) {
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    }
    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > 0.3 * peak) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= last) {
        return 0.0;
    }
    int crossings = 0;
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f)) {
            if (crossings == 0) {
                firstCrossing = i;
            }
            lastCrossing = i;
            ++crossings;
        }
    }
    if (crossings < 3) {
        return 0.0;
    }
    const double seconds = static_cast<double>(lastCrossing - firstCrossing) / sampleRate;
    return (crossings - 1) / 2.0 / seconds;
}

} // namespace SampleFixture
