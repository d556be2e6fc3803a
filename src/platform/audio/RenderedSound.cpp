#include "platform/audio/RenderedSound.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this, relative to the sound's peak, 8 bits per block keep every error at least 84 dB
// under the peak: a block's rounding error is 48 dB under the block's own peak.
constexpr float quietPart = 0.015849f; // -36 dB

// out[i] += scale * in[i]: the loop that runs while keys sound (built with full optimisation,
// which turns it into vector instructions).
template <typename Sample>
void addScaled(float* out, const Sample* in, std::size_t count, float scale) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] += scale * static_cast<float>(in[i]);
    }
}

float peakOf(const float* samples, std::size_t count) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak;
}

} // namespace

RenderedSound RenderedSound::encode(const float* stereo, std::uint32_t frames) {
    RenderedSound sound;
    sound.frameCount_ = frames;
    const float peak = peakOf(stereo, std::size_t{2} * frames);
    // The head ends after the last sample that is not quiet.
    std::uint32_t head = frames;
    while (head > 0 && std::fabs(stereo[2 * head - 2]) <= peak * quietPart &&
           std::fabs(stereo[2 * head - 1]) <= peak * quietPart) {
        --head;
    }
    sound.headFrames_ = head;
    sound.headStep_ = peak / 32767.0f;
    const float toSteps = peak > 0.0f ? 32767.0f / peak : 0.0f;
    sound.head_.resize(std::size_t{2} * head);
    for (std::size_t i = 0; i < sound.head_.size(); ++i) {
        sound.head_[i] = static_cast<std::int16_t>(std::lrint(stereo[i] * toSteps));
    }
    const std::uint32_t tail = frames - head;
    sound.tail_.resize(std::size_t{2} * tail);
    sound.tailSteps_.resize((tail + blockFrames - 1) / blockFrames);
    for (std::size_t block = 0; block < sound.tailSteps_.size(); ++block) {
        const std::size_t first = std::size_t{2} * (head + block * blockFrames);
        const std::size_t count =
            std::min<std::size_t>(std::size_t{2} * blockFrames, std::size_t{2} * frames - first);
        const float blockPeak = peakOf(stereo + first, count);
        sound.tailSteps_[block] = blockPeak / 127.0f;
        const float blockToSteps = blockPeak > 0.0f ? 127.0f / blockPeak : 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            sound.tail_[first - std::size_t{2} * head + i] =
                static_cast<std::int8_t>(std::lrint(stereo[first + i] * blockToSteps));
        }
    }
    return sound;
}

void RenderedSound::addTo(float* out, std::uint32_t from, std::uint32_t count, float gain) const {
    const std::uint32_t end = std::min(frameCount_, from + count);
    std::uint32_t at = from;
    if (at < headFrames_) {
        const std::uint32_t last = std::min(end, headFrames_);
        const float scale = gain * headStep_;
        const std::size_t n = std::size_t{2} * (last - at);
        addScaled(out, head_.data() + std::size_t{2} * at, n, scale);
        out += n;
        at = last;
    }
    while (at < end) {
        const std::uint32_t offset = at - headFrames_;
        const std::uint32_t block = offset / blockFrames;
        const std::uint32_t last = std::min(end, headFrames_ + (block + 1) * blockFrames);
        const float scale = gain * tailSteps_[block];
        const std::size_t n = std::size_t{2} * (last - at);
        addScaled(out, tail_.data() + std::size_t{2} * offset, n, scale);
        out += n;
        at = last;
    }
}

std::size_t RenderedSound::size() const {
    return head_.size() * sizeof(std::int16_t) + tail_.size() + tailSteps_.size() * sizeof(float);
}
