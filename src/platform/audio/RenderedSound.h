#pragma once

#include <cstdint>
#include <vector>

// A key sound as the output plays it: interleaved stereo at the output's rate, from the key's
// onset until its reverb has died away. Stored in 16 bits scaled to the sound's own peak, so a
// quiet tail keeps its detail and a hundred of them fit in a few megabytes.
struct RenderedSound {
    std::vector<std::int16_t> frames; // left, right, left, right, ...
    std::uint32_t frameCount = 0;
    // What one step of the stored values is worth in the output's float scale.
    float scale = 0.0f;
};
