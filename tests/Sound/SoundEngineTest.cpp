#include "support/SampleFixture.h"

#include "Sound/SoundEngine.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using SampleFixture::frequency;
using SampleFixture::rms;
using SampleFixture::sampleFile;
using SampleFixture::split;

namespace {

constexpr int rate = 48000;
constexpr SoundProfileID profileID = SoundProfileID::thock;

// Key codes.
constexpr std::uint16_t keyA = 0;
constexpr std::uint16_t keyK = 40;
constexpr std::uint16_t space = 49;
constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t keypadEnter = 76;
constexpr std::uint16_t deleteKey = 51;
constexpr std::uint16_t forwardDelete = 117;
constexpr std::uint16_t shift = 56;

// One pitch per sample file.
struct Tone {
    const char* file;
    double frequency;
};
constexpr Tone tones[] = {
    {"key_01.wav", 300.0},   {"key_02.wav", 500.0},        {"space_01.wav", 700.0},
    {"enter_01.wav", 900.0}, {"backspace_01.wav", 1100.0}, {"modifier_01.wav", 1300.0},
};

class SoundEngineTest : public testing::Test {
protected:
    void TearDown() override { engine.reset(); }

    std::filesystem::path file(const char* name) const {
        return sampleFile(resources.path(), profileID, name);
    }
    void writeAllTones(double seconds) {
        for (const auto& tone : tones) {
            SampleFixture::writeTone(file(tone.file), tone.frequency, seconds);
        }
    }
    void start(bool spatial) {
        engine = SoundEngine::makeLoopback(resources.path(), rate);
        engine->setSpatialAudioEnabled(spatial);
        engine->reloadProfile(profileID);
        ASSERT_TRUE(engine->waitUntilProfileLoaded());
    }
    std::vector<float> render(double seconds) {
        std::vector<float> out(static_cast<std::size_t>(seconds * rate) * 2);
        engine->render(out.data(), out.size() / 2);
        return out;
    }
    double pitchOfNext(double seconds) { return frequency(split(render(seconds)).left, rate); }
    // The (sample, voice) that was started last: the only voice at offset 0.
    std::pair<int, int> justStarted(KeyCategory category) const {
        std::pair<int, int> found{-1, -1};
        const auto offsets = engine->voiceOffsets(category);
        for (std::size_t s = 0; s < offsets.size(); ++s) {
            for (std::size_t v = 0; v < offsets[s].size(); ++v) {
                if (offsets[s][v] == 0) {
                    EXPECT_EQ(found.first, -1) << "two voices just started";
                    found = {static_cast<int>(s), static_cast<int>(v)};
                }
            }
        }
        return found;
    }

    TemporaryDirectory resources;
    std::unique_ptr<SoundEngine> engine;
};

TEST_F(SoundEngineTest, EachKeyPlaysTheSampleOfItsCategory) {
    writeAllTones(0.15);
    start(false);
    struct Case {
        std::uint16_t keyCode;
        double expected;
    };
    const Case cases[] = {
        {keyK, 300.0},       {space, 700.0},          {returnKey, 900.0}, {keypadEnter, 900.0},
        {deleteKey, 1100.0}, {forwardDelete, 1100.0}, {shift, 1300.0},
    };
    for (const auto& c : cases) {
        engine->reloadProfile(profileID);
        ASSERT_TRUE(engine->waitUntilProfileLoaded());
        engine->play(c.keyCode);
        EXPECT_NEAR(pitchOfNext(0.1), c.expected, c.expected * 0.03) << "key " << c.keyCode;
        render(0.1);
    }
}

TEST_F(SoundEngineTest, SamplesAlternateAndVoicesRotateUntilAReloadStartsOver) {
    // Long samples keep every started voice playing, so the one at offset 0 is the newest.
    SampleFixture::writeTone(file("key_01.wav"), 300.0, 2.0);
    SampleFixture::writeTone(file("key_02.wav"), 500.0, 2.0);
    start(true);
    ASSERT_EQ(engine->voiceOffsets(KeyCategory::normal).size(), 2u);

    const std::pair<int, int> expected[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2},
                                            {0, 3}, {1, 3}, {0, 0}, {1, 0}, {0, 1}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        render(0.01);
        engine->play(i % 2 ? keyA : keyK);
        EXPECT_EQ(justStarted(KeyCategory::normal), expected[i]) << "press " << i;
    }

    // Any reload, also of the same profile and after a spatial switch, starts at (0, 0).
    engine->setSpatialAudioEnabled(false);
    engine->reloadProfile(profileID);
    ASSERT_TRUE(engine->waitUntilProfileLoaded());
    render(0.01);
    engine->play(keyK);
    EXPECT_EQ(justStarted(KeyCategory::normal), std::make_pair(0, 0));
    render(0.01);
    engine->play(keyK);
    EXPECT_EQ(justStarted(KeyCategory::normal), std::make_pair(1, 0));
}

TEST_F(SoundEngineTest, OneSampleRotatesOverFourVoicesAndTheFifthPressCutsTheOldest) {
    // Only key_02 exists: normal keys all play it, and categories without samples stay silent.
    SampleFixture::writeTone(file("key_02.wav"), 500.0, 2.0);
    start(false);
    ASSERT_EQ(engine->voiceOffsets(KeyCategory::normal).size(), 1u);

    for (int press = 0; press < 5; ++press) {
        render(0.01);
        engine->play(keyK);
        EXPECT_EQ(justStarted(KeyCategory::normal), std::make_pair(0, press % 4));
    }
    const auto offsets = engine->voiceOffsets(KeyCategory::normal)[0];
    // Voice 0 restarted; the others keep their 30, 20 and 10 ms.
    EXPECT_EQ(offsets, (std::vector<int>{0, 480 * 3, 480 * 2, 480}));
    EXPECT_NEAR(pitchOfNext(0.1), 500.0, 15.0);

    engine->reloadProfile(profileID);
    ASSERT_TRUE(engine->waitUntilProfileLoaded());
    for (auto key : {space, returnKey, deleteKey, shift}) {
        engine->play(key);
    }
    EXPECT_EQ(rms(render(0.2)), 0.0);
}

// A key's release sounds where its press did.
TEST_F(SoundEngineTest, SpatialAudioPlacesKeysAndPlainAudioSoundsTheSameInBothEars) {
    // A high pitch: the level difference between the ears grows with frequency.
    for (const char* name : {"key_01.wav", "key_01_up.wav", "enter_01.wav", "enter_01_up.wav"}) {
        SampleFixture::writeTone(file(name), 3000.0, 0.05);
    }
    for (bool spatial : {true, false}) {
        SCOPED_TRACE(spatial ? "spatial" : "plain");
        start(spatial);
        EXPECT_EQ(engine->hrtfActive(), spatial);
        struct Ears {
            double left;
            double right;
            double tail;
        };
        auto heard = [&] {
            const auto sound = split(render(0.4));
            // The tone lasts 50 ms; after 150 ms only a reverb could still be heard.
            return Ears{rms(sound.left, 0, rate / 20), rms(sound.right, 0, rate / 20),
                        rms(sound.left, rate * 15 / 100) + rms(sound.right, rate * 15 / 100)};
        };
        auto measure = [&](std::uint16_t key) {
            engine->play(key);
            return heard();
        };
        const auto db = [](double a, double b) {
            return 20.0 * std::log10(a / b);
        };
        // A sits far left on the virtual keyboard, Return far right.
        const auto left = measure(keyA);
        engine->playRelease(keyA);
        const auto leftUp = heard();
        const auto right = measure(returnKey);
        engine->playRelease(returnKey);
        const auto rightUp = heard();
        EXPECT_NEAR(db(leftUp.left, leftUp.right), db(left.left, left.right), 0.5);
        EXPECT_NEAR(db(rightUp.left, rightUp.right), db(right.left, right.right), 0.5);
        ASSERT_GT(left.left + left.right, 0.01);
        ASSERT_GT(right.left + right.right, 0.01);
        if (spatial) {
            EXPECT_GT(db(left.left, left.right), 3.0);
            EXPECT_GT(db(right.right, right.left), 3.0);
            EXPECT_GT(left.tail, 1e-4);
        } else {
            EXPECT_NEAR(db(left.left, left.right), 0.0, 0.01);
            EXPECT_NEAR(db(right.left, right.right), 0.0, 0.01);
            EXPECT_LT(left.tail, 1e-6);
            EXPECT_LT(right.tail, 1e-6);
        }
    }
}

TEST_F(SoundEngineTest, OutputVolumeIsALinearGainClampedToZeroToOne) {
    writeAllTones(0.1);
    start(false);
    auto loudness = [&](float volume) {
        engine->setOutputVolume(volume);
        engine->play(keyK);
        const double level = rms(split(render(0.1)).left);
        render(0.05);
        return level;
    };
    const double full = loudness(1.0f);
    ASSERT_GT(full, 0.1);
    struct Case {
        float volume;
        double ratio;
    };
    const Case cases[] = {
        {0.5f, 0.5},
        {0.0f, 0.0},
        {1.5f, 1.0},
        {-0.2f, 0.0},
        {std::numeric_limits<float>::quiet_NaN(), 0.0},
        {1.0f, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(loudness(c.volume) / full, c.ratio, 0.01) << "volume " << c.volume;
    }
}

TEST_F(SoundEngineTest, PlaybackOffSilencesKeysAndFreezesCountersButNotThePreview) {
    writeAllTones(0.1);
    start(false);
    engine->setPlaybackEnabled(false);
    for (auto key : {keyK, keyA, space, keyK}) {
        engine->play(key);
    }
    EXPECT_EQ(rms(render(0.2)), 0.0);

    engine->playPreview();
    EXPECT_NEAR(pitchOfNext(0.2), 300.0, 10.0);

    engine->setPlaybackEnabled(true);
    engine->play(keyA);
    // Had the three normal presses counted, this would be sample 1 on voice 1.
    EXPECT_EQ(justStarted(KeyCategory::normal), std::make_pair(0, 0));
}

TEST_F(SoundEngineTest, PreviewDoesNotAdvanceTheRoundRobin) {
    writeAllTones(0.1);
    start(true);
    engine->playPreview();
    engine->playPreview();
    render(0.2);
    engine->play(keyK);
    EXPECT_EQ(justStarted(KeyCategory::normal), std::make_pair(0, 0));
}

TEST_F(SoundEngineTest, BrokenSampleFilesAreSkipped) {
    struct Case {
        const char* name;
        void (*write)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"missing",
         [](const std::filesystem::path&) {
         }},
        {"no frames", &SampleFixture::writeEmpty},
        {"not audio",
         [](const std::filesystem::path& path) {
             std::filesystem::create_directories(path.parent_path());
             std::ofstream(path) << "RIFF, but not really a wave file at all";
         }},
        {"empty file",
         [](const std::filesystem::path& path) {
             std::filesystem::create_directories(path.parent_path());
             std::ofstream{path};
         }},
        {"2^32 frames", &SampleFixture::writeFourGigaFrames},
        {"unreadable",
         [](const std::filesystem::path& path) {
             SampleFixture::writeTone(path, 300.0, 0.1);
             std::filesystem::permissions(path, std::filesystem::perms::none);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "unreadable" && geteuid() == 0) {
            continue; // root reads it anyway
        }
        std::filesystem::remove_all(resources.path() / "Sounds");
        SampleFixture::writeTone(file("key_02.wav"), 500.0, 0.1);
        c.write(file("key_01.wav"));
        start(false);
        EXPECT_EQ(engine->voiceOffsets(KeyCategory::normal).size(), 1u);
        for (int press = 0; press < 3; ++press) {
            engine->play(keyK);
            EXPECT_NEAR(pitchOfNext(0.15), 500.0, 15.0);
        }
        engine.reset();
    }
}

// A key sound is short: a file whose header claims more (hours of holes, a 1 Hz rate that would
// play one press for hours, surround channels) is refused from its header, at once, and a FIFO
// is not waited on.
TEST_F(SoundEngineTest, SamplesBeyondWhatAKeySoundCanBeAreRefusedFromTheirHeader) {
    using Write = std::function<void(const std::filesystem::path&)>;
    struct Case {
        const char* name;
        Write write;
        bool accepted;
    };
    const Case cases[] = {
        {"1 GB of holes",
         [](const std::filesystem::path& path) {
             SampleFixture::writeHollowWave(path, 1'000'000'000u);
         },
         false},
        {"a FIFO",
         [](const std::filesystem::path& path) {
             std::filesystem::create_directories(path.parent_path());
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         false},
        {"11 s", [](const auto& path) { SampleFixture::writeTone(path, 300.0, 11.0); }, false},
        {"10 s", [](const auto& path) { SampleFixture::writeTone(path, 300.0, 10.0); }, true},
        {"4 kHz", [](const auto& path) { SampleFixture::writeTone(path, 300.0, 0.2, 4000); },
         false},
        {"8 kHz", [](const auto& path) { SampleFixture::writeTone(path, 300.0, 0.2, 8000); }, true},
        {"192 kHz stereo",
         [](const auto& path) { SampleFixture::writeTone(path, 300.0, 0.2, 192000, 2); }, true},
        {"three channels",
         [](const auto& path) { SampleFixture::writeTone(path, 300.0, 0.2, 48000, 3); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(resources.path() / "Sounds");
        SampleFixture::writeTone(file("key_02.wav"), 500.0, 0.1);
        c.write(file("key_01.wav"));
        const auto begin = std::chrono::steady_clock::now();
        start(false);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        EXPECT_EQ(engine->voiceOffsets(KeyCategory::normal).size(), c.accepted ? 2u : 1u);
        engine.reset();
    }
}

// Decoding happens on the engine's own thread: asking for a profile returns at once, and a key
// press meanwhile plays the old profile without waiting for the new one.
TEST_F(SoundEngineTest, AReloadNeverHoldsUpAKeyPress) {
    writeAllTones(0.2);
    start(false);
    // A profile whose samples take a while to decode.
    constexpr SoundProfileID heavy = SoundProfileID::mxBlue;
    for (const auto& tone : tones) {
        SampleFixture::writeTone(sampleFile(resources.path(), heavy, tone.file), 2000.0, 10.0,
                                 192000, 2);
    }

    auto begin = std::chrono::steady_clock::now();
    engine->reloadProfile(heavy);
    const auto asking = std::chrono::steady_clock::now() - begin;
    begin = std::chrono::steady_clock::now();
    engine->play(keyK);
    const auto pressing = std::chrono::steady_clock::now() - begin;
    const bool loadedAlready = engine->waitUntilProfileLoaded(std::chrono::milliseconds(0));
    EXPECT_NEAR(pitchOfNext(0.1), 300.0, 10.0) << "the old profile sounds";

    begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine->waitUntilProfileLoaded());
    const auto loading = std::chrono::steady_clock::now() - begin;
    EXPECT_FALSE(loadedAlready) << "decoding took " << loading.count() << " ns";
    // Decoding these takes a few hundred milliseconds; asking and pressing take microseconds,
    // with room for a busy machine's scheduling.
    EXPECT_LT(asking, std::chrono::milliseconds(50));
    EXPECT_LT(pressing, std::chrono::milliseconds(50));
    render(0.3);
    engine->play(keyK);
    EXPECT_NEAR(pitchOfNext(0.1), 2000.0, 40.0) << "and then the new one";
}

// A sample made in memory: a tone of its own pitch, as a sound pack's slice would be.
DecodedSample toneSample(double pitch, double seconds) {
    DecodedSample sample;
    sample.channels = 1;
    sample.sampleRate = rate;
    sample.frameCount = static_cast<std::uint32_t>(seconds * rate);
    for (std::uint32_t i = 0; i < sample.frameCount; ++i) {
        sample.samples.push_back(
            0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * pitch * i / rate)));
    }
    return sample;
}

// Sounds that are not a built-in profile's files load the same way; a key with a sample of its
// own plays it on voices of its own, and the category's round robin goes on as if it were not
// there.
TEST_F(SoundEngineTest, AKeyWithASampleOfItsOwnPlaysItAndLeavesItsCategorysTurnsAlone) {
    SoundContent content;
    content.samples = {toneSample(300.0, 0.1), toneSample(500.0, 0.1), toneSample(1200.0, 0.1)};
    content.categorySamples[static_cast<std::size_t>(KeyCategory::normal)] = {0, 1};
    content.keySamples[keyK] = {2};
    for (const bool spatial : {false, true}) {
        SCOPED_TRACE(spatial ? "placed" : "plain");
        start(spatial);
        engine->reloadContent([&] { return content; });
        ASSERT_TRUE(engine->waitUntilProfileLoaded());

        engine->play(keyA);
        EXPECT_NEAR(pitchOfNext(0.05), 300.0, 10.0);
        render(0.2);
        engine->play(keyK);
        EXPECT_NEAR(pitchOfNext(0.05), 1200.0, 40.0);
        render(0.2);
        // The normal keys go on with their second sample, on its first voice.
        engine->play(keyA);
        EXPECT_EQ(justStarted(KeyCategory::normal), std::make_pair(1, 0));
        EXPECT_NEAR(pitchOfNext(0.05), 500.0, 15.0);
        engine.reset();
    }
}

// The spatial switch renders every sound again in the background: while the new sounds render,
// the old ones play on; once in, they cut what played; switching to what is already on changes
// nothing.
TEST_F(SoundEngineTest, ASpatialSwitchPlaysTheOldSoundsUntilTheNewAreIn) {
    // A high pitch: the level difference between the ears grows with frequency.
    SampleFixture::writeTone(file("key_01.wav"), 3000.0, 0.5);
    start(false);
    engine->setSpatialAudioEnabled(true);
    EXPECT_TRUE(engine->hrtfActive());
    engine->play(keyA);
    const bool renderedAtOnce = engine->waitUntilProfileLoaded(std::chrono::milliseconds(0));
    const auto plain = split(render(0.05));
    EXPECT_FALSE(renderedAtOnce);
    EXPECT_GT(rms(plain.left), 0.1);
    EXPECT_EQ(plain.left, plain.right) << "the plain sounds play while the placed ones render";

    ASSERT_TRUE(engine->waitUntilProfileLoaded());
    EXPECT_EQ(engine->voiceOffsets(KeyCategory::normal)[0][0], -1) << "what played was cut";
    engine->play(keyA);
    EXPECT_EQ(justStarted(KeyCategory::normal), std::make_pair(0, 1)) << "the turns go on";
    const auto placed = split(render(0.1));
    EXPECT_GT(rms(placed.left), 1.4 * rms(placed.right)) << "A sounds on the left";

    engine->setSpatialAudioEnabled(true);
    EXPECT_TRUE(engine->waitUntilProfileLoaded(std::chrono::milliseconds(0)));
    render(0.1);
    EXPECT_EQ(engine->voiceOffsets(KeyCategory::normal)[0][1], rate / 5) << "nothing was cut";
}

} // namespace
