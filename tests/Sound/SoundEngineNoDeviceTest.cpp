#include "support/SampleFixture.h"

#include "Sound/SoundEngine.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

// No output device at all: OpenAL Soft gets no playback back-end to try. This has to happen
// before the library first reads its configuration, hence a program of its own.
TEST(SoundEngineWithoutDevice, KeyPressesStaySilentCheapAndSafe) {
    setenv("ALSOFT_DRIVERS", "none", 1);
    TemporaryDirectory resources;
    for (const char* name : {"key_01.wav", "key_02.wav", "space_01.wav"}) {
        SampleFixture::writeTone(
            SampleFixture::sampleFile(resources.path(), SoundProfileID::thock, name), 440.0, 0.1);
    }

    const auto system = SoundEngine::makeSystemDefault(resources.path());
    auto& engine = *system;
    EXPECT_FALSE(engine.isRunning());
    engine.reloadProfile(SoundProfileID::thock);
    ASSERT_TRUE(engine.waitUntilProfileLoaded());
    engine.setSpatialAudioEnabled(false);
    engine.setOutputVolume(0.5f);
    engine.playPreview();

    constexpr int presses = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < presses; ++i) {
        engine.play(static_cast<std::uint16_t>(i % 50));
    }
    const auto perPress = (std::chrono::steady_clock::now() - start) / presses;
    // Only an occasional press may pay for trying to open the device again.
    EXPECT_LT(perPress, std::chrono::microseconds(20));
    RecordProperty(
        "nanoseconds_per_press",
        static_cast<int>(std::chrono::duration_cast<std::chrono::nanoseconds>(perPress).count()));
    EXPECT_FALSE(engine.isRunning());
}

} // namespace
