#include "Sound/VoiceMixer.h"
#include "Sound/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

DecodedSample decay(double pitch) {
    DecodedSample sample;
    sample.channels = 1;
    sample.sampleRate = 48000;
    sample.frameCount = 4800;
    for (std::uint32_t i = 0; i < sample.frameCount; ++i) {
        sample.samples.push_back(static_cast<float>(
            0.5 * std::exp(-i / 1500.0) * std::sin(2 * 3.14159265358979 * pitch * i / 48000.0)));
    }
    return sample;
}

// One sample, four voices: the fifth start cuts the first.
std::shared_ptr<const SoundBank> bank() {
    SoundContent content;
    content.samples = {decay(440.0)};
    content.categorySamples[static_cast<std::size_t>(KeyCategory::normal)] = {0};
    return SoundBank::render(content, false, 48000, 4, {});
}

// A start placed in the past by correcting what was mixed sounds exactly as if it had been asked
// for before those frames were mixed, also when it cuts a voice that was still playing.
TEST(VoiceMixer, AStartInThePastSoundsAsAStartThatCameInTime) {
    const auto sounds = bank();
    ASSERT_EQ(sounds->voiceCount(), 4u);
    // Voices started at these frames, in turn over the four; the last cuts the first.
    const int starts[] = {0, 700, 1300, 2100, 2900};
    constexpr int total = 8000;
    for (const int back : {1, 333, 1024}) {
        SCOPED_TRACE(back);
        VoiceMixer inTime;
        VoiceMixer late;
        inTime.install(sounds);
        late.install(sounds);
        std::vector<float> expected(2 * total);
        std::vector<float> heard(2 * total);
        int mixed = 0;
        int voice = 0;
        for (const int start : starts) {
            inTime.mix(expected.data() + 2 * mixed, start - mixed);
            late.mix(heard.data() + 2 * mixed, start + back - mixed);
            inTime.start(static_cast<std::uint32_t>(voice), 0);
            late.start(static_cast<std::uint32_t>(voice), 0);
            ASSERT_TRUE(late.startInPast(heard.data() + 2 * start, back));
            inTime.mix(expected.data() + 2 * start, back);
            mixed = start + back;
            voice = (voice + 1) % 4;
        }
        inTime.mix(expected.data() + 2 * mixed, total - mixed);
        late.mix(heard.data() + 2 * mixed, total - mixed);
        float worst = 0.0f;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            worst = std::max(worst, std::fabs(heard[i] - expected[i]));
        }
        EXPECT_LT(worst, 1e-5f);
        EXPECT_FALSE(late.startInPast(heard.data(), 10)) << "nothing left to start";
    }
}

} // namespace
