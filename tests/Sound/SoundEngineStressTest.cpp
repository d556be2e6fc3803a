#include "support/SampleFixture.h"

#include "Sound/SoundEngine.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Key presses race profile reloads and spatial switches: a voice chosen by a press may be torn
// down by the new sounds going in while the press starts it, and the mixing thread may be playing
// it. Run under ThreadSanitizer too.
TEST(SoundEngineStress, KeyPressesRaceReloadsAndSpatialSwitches) {
    TemporaryDirectory resources;
    const char* names[] = {"key_01.wav",   "key_02.wav",       "space_01.wav",
                           "enter_01.wav", "backspace_01.wav", "modifier_01.wav"};
    double pitch = 300.0;
    for (auto profile : {SoundProfileID::thock, SoundProfileID::mxBlue}) {
        for (const std::string name : names) {
            SampleFixture::writeTone(
                SampleFixture::sampleFile(resources.path(), profile, name.c_str()), pitch, 0.05);
            // Each take's release beside it.
            const std::string release = name.substr(0, name.size() - 4) + "_up.wav";
            SampleFixture::writeTone(
                SampleFixture::sampleFile(resources.path(), profile, release.c_str()), pitch + 50.0,
                0.05);
            pitch += 100.0;
        }
    }
    auto engine = SoundEngine::makeLoopback(resources.path(), 48000);

    std::atomic<bool> running{true};
    std::atomic<long> presses{0};
    std::thread presser([&] {
        std::uint16_t key = 0;
        while (running.load(std::memory_order_relaxed)) {
            // Keys go down and come up overlapping, each up three presses after its down.
            engine->play(key);
            engine->playRelease(static_cast<std::uint16_t>((key + 128 - 21) % 128));
            key = static_cast<std::uint16_t>((key + 7) % 128);
            presses.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::thread mixer([&] {
        std::vector<float> out(2 * 256);
        while (running.load(std::memory_order_relaxed)) {
            engine->render(out.data(), 256);
        }
    });

    long switches = 0;
    // Three seconds, and at least a dozen switches on a slow machine (each third one waits for new
    // sounds to go in).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((std::chrono::steady_clock::now() < end || switches <= 12) &&
           std::chrono::steady_clock::now() < limit) {
        engine->reloadProfile(switches % 2 ? SoundProfileID::thock : SoundProfileID::mxBlue);
        engine->setSpatialAudioEnabled(switches % 3 != 0);
        engine->playPreview();
        // A pause now and then forgets the keys held.
        engine->setPlaybackEnabled(switches % 5 != 4);
        if (switches % 3 == 0) {
            // New sounds go in only once rendered, and plain ones render in a moment: let them
            // in now and then while keys are pressed and mixed.
            ASSERT_TRUE(engine->waitUntilProfileLoaded());
        }
        ++switches;
    }
    running = false;
    presser.join();
    mixer.join();

    EXPECT_GT(presses.load(), switches);
    EXPECT_GT(switches, 10);
    engine.reset();
}

} // namespace
