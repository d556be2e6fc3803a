#include "support/CountingKeySource.h"
#include "support/FakeKeyboardFolder.h"
#include "support/RecordingConsumer.h"
#include "support/SampleFixture.h"

#include "Input/KeyboardEventMonitor.h"
#include "Sound/SoundEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using SampleFixture::sampleFile;

namespace {

constexpr int rate = 48000;
constexpr SoundProfileID first = SoundProfileID::thock;
constexpr SoundProfileID second = SoundProfileID::mxBlue;

// Each take's press and release has a pitch of its own, so the output tells which sounded.
struct Take {
    const char* press;
    double pressHz;
    const char* release;
    double releaseHz;
};
constexpr Take firstTakes[] = {{"key_01.wav", 400.0, "key_01_up.wav", 1000.0},
                               {"key_02.wav", 500.0, "key_02_up.wav", 1200.0}};
constexpr Take secondTakes[] = {{"key_01.wav", 700.0, "key_01_up.wav", 1600.0},
                                {"key_02.wav", 800.0, "key_02_up.wav", 1800.0}};
constexpr double toneSeconds = 0.02;

// The engine as the program drives it from its key monitor, over evdev records written into a
// pipe: the press as the key goes down, the release as it comes up.
class KeyEventsToEngine final : public KeyEventConsumer {
public:
    explicit KeyEventsToEngine(SoundEngine& engine) : engine_(engine) {}
    void play(std::uint16_t keyCode) override { engine_.play(keyCode); }
    void playRelease(std::uint16_t keyCode) override { engine_.playRelease(keyCode); }
    // Every key event (repeats too) is recorded once it has been handled.
    void recordKeyDown(std::uint16_t) override { ++recorded; }
    void recordKeyUp(std::uint16_t) override { ++recorded; }

    int recorded = 0;

private:
    SoundEngine& engine_;
};

enum class Action { down, repeat, up, pause, resume, switchProfile };

struct Step {
    int atMs;
    Action action;
    std::uint16_t linuxKey = 0;
};

struct Onset {
    int atMs;
    double hz;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::vector<Onset> heard;
};

// Where each sound starts, and its pitch: runs above the noise floor, apart by more than 2 ms of
// silence.
std::vector<Onset> onsetsOf(const std::vector<float>& stereo) {
    const auto left = SampleFixture::split(stereo).left;
    std::vector<Onset> onsets;
    std::size_t at = 0;
    while (at < left.size()) {
        if (std::fabs(left[at]) < 0.01f) {
            ++at;
            continue;
        }
        std::size_t end = at;
        std::size_t quiet = 0;
        for (; end < left.size() && quiet < 2 * rate / 1000; ++end) {
            quiet = std::fabs(left[end]) < 0.001f ? quiet + 1 : 0;
        }
        const std::vector<float> run(left.begin() + static_cast<std::ptrdiff_t>(at),
                                     left.begin() + static_cast<std::ptrdiff_t>(end));
        onsets.push_back({static_cast<int>(std::lround(1000.0 * static_cast<double>(at) / rate)),
                          SampleFixture::frequency(run, rate)});
        at = end;
    }
    return onsets;
}

std::string describe(const std::vector<Onset>& onsets) {
    std::string text;
    for (const auto& onset : onsets) {
        text += " " + std::to_string(onset.atMs) +
                " ms: " + std::to_string(static_cast<int>(std::lround(onset.hz))) + " Hz;";
    }
    return text.empty() ? " none" : text;
}

class KeyStrokeSoundTest : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& [profile, takes] : {std::pair{first, firstTakes}, {second, secondTakes}}) {
            for (std::size_t i = 0; i < 2; ++i) {
                SampleFixture::writeTone(sampleFile(resources.path(), profile, takes[i].press),
                                         takes[i].pressHz, toneSeconds);
                SampleFixture::writeTone(sampleFile(resources.path(), profile, takes[i].release),
                                         takes[i].releaseHz, toneSeconds);
            }
        }
    }

    // Types the sequence through a fresh monitor and engine, rendering the output in step with
    // it: every step happens at its time in the output.
    std::vector<Onset> play(const std::vector<Step>& steps) {
        auto engine = SoundEngine::makeLoopback(resources.path(), rate);
        engine->setSpatialAudioEnabled(false);
        engine->reloadProfile(first);
        EXPECT_TRUE(engine->waitUntilProfileLoaded());
        KeyEventsToEngine consumer(*engine);
        FakeKeyboardFolder folder;
        folder.plug("event0");
        std::atomic<int> sources{0};
        KeyboardEventMonitor monitor(
            consumer, [] { return true; },
            [&] { return std::make_shared<CountingKeySource>(folder.path(), sources); });
        monitor.setMonitoringActive(true);
        monitor.start();
        EXPECT_TRUE(processEventsUntil([&] { return sources == 1; }));

        std::vector<float> output;
        auto renderUntil = [&](int ms) {
            const std::size_t frames = static_cast<std::size_t>(ms) * rate / 1000;
            const std::size_t done = output.size() / 2;
            if (frames > done) {
                output.resize(2 * frames);
                engine->render(output.data() + 2 * done, frames - done);
            }
        };
        int events = 0;
        for (const Step& step : steps) {
            renderUntil(step.atMs);
            switch (step.action) {
            case Action::down:
            case Action::repeat:
            case Action::up:
                folder.key("event0", step.linuxKey,
                           step.action == Action::down ? 1
                           : step.action == Action::up ? 0
                                                       : 2);
                ++events;
                // The monitor has handed the event over before it records it.
                EXPECT_TRUE(processEventsUntil([&] { return consumer.recorded == events; }));
                break;
            case Action::pause:
            case Action::resume:
                engine->setPlaybackEnabled(step.action == Action::resume);
                break;
            case Action::switchProfile:
                engine->reloadProfile(second);
                EXPECT_TRUE(engine->waitUntilProfileLoaded());
                break;
            }
        }
        renderUntil(steps.back().atMs + 300);
        monitor.stop();
        return onsetsOf(output);
    }

    TemporaryDirectory resources;
};

// The sequences of key events that matter, and what is heard: each press as its key goes down,
// the release of the same take as it comes up, and nothing else.
TEST_F(KeyStrokeSoundTest, KeyEventSequencesSoundAtTheirTimes) {
    constexpr std::uint16_t k = KEY_K, l = KEY_L;
    using enum Action;
    const Sequence sequences[] = {
        {"a tap", {{0, down, k}, {75, up, k}}, {{0, 400.0}, {75, 1000.0}}},
        {"a hold of 500 ms", {{0, down, k}, {500, up, k}}, {{0, 400.0}, {500, 1000.0}}},
        {"auto-repeats while held",
         {{0, down, k}, {250, repeat, k}, {283, repeat, k}, {316, repeat, k}, {500, up, k}},
         {{0, 400.0}, {500, 1000.0}}},
        {"a key held since before the start: its repeats and its key-up",
         {{0, repeat, k}, {33, repeat, k}, {100, up, k}, {200, down, l}, {275, up, l}},
         {{200, 400.0}, {275, 1000.0}}},
        {"press, pause, release",
         {{0, down, k}, {40, pause}, {75, up, k}, {100, resume}, {200, down, l}, {275, up, l}},
         {{0, 400.0}, {200, 500.0}, {275, 1200.0}}},
        {"press, profile switch, release",
         {{0, down, k}, {40, switchProfile}, {75, up, k}, {200, down, l}, {275, up, l}},
         {{0, 400.0}, {200, 700.0}, {275, 1600.0}}},
        {"two keys overlapping: each comes up with its own take's release",
         {{0, down, k}, {50, down, l}, {100, up, k}, {150, up, l}},
         {{0, 400.0}, {50, 500.0}, {100, 1000.0}, {150, 1200.0}}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        const auto heard = play(sequence.steps);
        ASSERT_EQ(heard.size(), sequence.heard.size())
            << "heard" << describe(heard) << " expected" << describe(sequence.heard);
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_NEAR(heard[i].atMs, sequence.heard[i].atMs, 1) << describe(heard);
            EXPECT_NEAR(heard[i].hz, sequence.heard[i].hz, sequence.heard[i].hz * 0.03)
                << describe(heard);
        }
    }
}

} // namespace
