#include "platform/audio/RenderedSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A click and its reverb: loud noise that dies away within the second, a little louder on the
// left.
std::vector<float> clickWithTail(std::uint32_t frames) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> stereo(2 * std::size_t{frames});
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float envelope = 0.6f * std::exp(-static_cast<float>(i) / 1200.0f);
        stereo[2 * i] = envelope * noise(random);
        stereo[2 * i + 1] = 0.7f * envelope * noise(random);
    }
    return stereo;
}

// Played back in pieces of any size, from any frame on, a sound comes out as it went in, every
// error at least 84 dB under its peak, and the quiet tail takes half the room of the loud start.
TEST(RenderedSound, PlaysBackWhatWentInPieceByPiece) {
    constexpr std::uint32_t frames = 48000;
    const auto original = clickWithTail(frames);
    const auto sound = RenderedSound::encode(original.data(), frames);
    ASSERT_EQ(sound.frameCount(), frames);
    EXPECT_LT(sound.size(), 2 * std::size_t{frames} * sizeof(std::int16_t) * 6 / 10);

    const float gain = 0.5f;
    for (const std::uint32_t piece : {1u, 100u, 256u, 1000u, 48000u}) {
        SCOPED_TRACE(piece);
        std::vector<float> played(2 * std::size_t{frames}, 0.25f);
        for (std::uint32_t from = 0; from < frames; from += piece) {
            sound.addTo(played.data() + 2 * std::size_t{from}, from, std::min(piece, frames - from),
                        gain);
        }
        float worst = 0.0f;
        for (std::size_t i = 0; i < played.size(); ++i) {
            worst = std::max(worst, std::fabs(played[i] - 0.25f - gain * original[i]));
        }
        EXPECT_LT(worst, gain * 0.6f * std::pow(10.0f, -84.0f / 20.0f));
    }
    // Past its end a sound adds nothing.
    std::vector<float> after(20, 0.0f);
    sound.addTo(after.data(), frames - 5, 10, 1.0f);
    EXPECT_TRUE(std::all_of(after.begin() + 10, after.end(), [](float v) { return v == 0.0f; }));
}

} // namespace
