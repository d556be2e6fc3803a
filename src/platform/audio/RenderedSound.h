#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A key sound as the output plays it: stereo at the output's rate, from the key's onset until its
// reverb has died away. The loud start is kept in 16 bits scaled to the sound's peak; the quiet
// rest, most of a placed sound's length, in blocks of 8 bits each scaled to the block's own peak.
// Either way no error comes within 84 dB of the peak, and a hundred sounds fit in a few megabytes.
class RenderedSound {
public:
    static constexpr std::uint32_t blockFrames = 256;

    RenderedSound() = default;
    // From `frames` frames of interleaved stereo float.
    static RenderedSound encode(const float* stereo, std::uint32_t frames);

    std::uint32_t frameCount() const { return frameCount_; }
    // Adds `count` frames from frame `from` on, times `gain`, to interleaved stereo `out`.
    void addTo(float* out, std::uint32_t from, std::uint32_t count, float gain) const;
    // Bytes held.
    std::size_t size() const;

private:
    std::uint32_t frameCount_ = 0;
    std::uint32_t headFrames_ = 0;
    float headStep_ = 0.0f;
    std::vector<std::int16_t> head_; // left, right, left, right, ...
    std::vector<std::int8_t> tail_;
    std::vector<float> tailSteps_; // one per block of the tail
};
