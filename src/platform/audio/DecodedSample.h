#pragma once

#include <cstdint>
#include <vector>

// A whole sample file decoded to 32-bit float, channels interleaved, at the file's own rate.
struct DecodedSample {
    std::vector<float> samples;
    int channels = 0;
    int sampleRate = 0;
    std::uint32_t frameCount = 0;
};
