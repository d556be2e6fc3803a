#include "support/SampleFixture.h"

#include "Sound/SoundEngine.h"
#include "platform/audio/SoundLibraryMessages.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

// No sound server and no sound card (as on this machine and in CI): OpenAL Soft falls back to
// ALSA, which finds nothing. Loading profiles, as the program does on every change of settings,
// must not knock again and again; key presses may, now and then. Nothing reaches stderr.
TEST(SoundEngineWithoutDevice, WithoutAServerItRetriesOnKeyPressesOnlyAndStaysQuiet) {
    setenv("ALSOFT_DRIVERS", "alsa", 1);
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse", 1);
    unsetenv("ALSOFT_LOGLEVEL");
    SoundLibraryMessages::keepOutOfStandardError();

    TemporaryDirectory resources;
    for (const char* name : {"key_01.wav", "key_02.wav", "space_01.wav"}) {
        SampleFixture::writeTone(
            SampleFixture::sampleFile(resources.path(), SoundProfileID::thock, name), 440.0, 0.1);
    }
    const std::string errorsFile = resources.path().string() + "/stderr.txt";
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    ASSERT_NE(std::freopen(errorsFile.c_str(), "w", stderr), nullptr);

    auto engine = SoundEngine::makeSystemDefault(resources.path());
    const bool cardAnswered = engine->isRunning();
    int failures = engine->failedOutputStarts();
    if (!cardAnswered) {
        EXPECT_EQ(failures, 1);
        // A second apart, as settings changes and access checks come: no new attempt.
        for (int i = 0; i < 3; ++i) {
            engine->reloadProfile(i % 2 == 0 ? SoundProfileID::thock : SoundProfileID::default_);
            ASSERT_TRUE(engine->waitUntilProfileLoaded());
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_EQ(engine->failedOutputStarts(), failures);
        // A key press tries again, once per retry interval however fast the keys come.
        for (int i = 0; i < 50; ++i) {
            engine->play(40);
        }
        EXPECT_EQ(engine->failedOutputStarts(), failures + 1);
        failures = engine->failedOutputStarts();
        std::this_thread::sleep_for(AudioOutput::keyPressRetryInterval +
                                    std::chrono::milliseconds(50));
        engine->play(40);
        EXPECT_EQ(engine->failedOutputStarts(), failures + 1);
    }
    engine.reset();

    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    if (cardAnswered) {
        GTEST_SKIP() << "a sound card answers on this machine";
    }
    std::ifstream errors(errorsFile);
    std::stringstream written;
    written << errors.rdbuf();
    EXPECT_EQ(written.str(), "");
}

} // namespace
