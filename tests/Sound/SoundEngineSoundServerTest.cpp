#include "support/PulseServer.h"
#include "support/SampleFixture.h"

#include "Sound/SoundContent.h"
#include "Sound/SoundEngine.h"
#include "platform/audio/AudioOutput.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <source_location>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t keyK = 40;
constexpr int recordingRate = 48000;

float peak(const std::vector<float>& samples) {
    float level = 0.0f;
    for (const float sample : samples) {
        level = std::max(level, std::fabs(sample));
    }
    return level;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The peak level on a sink while `action` runs and a moment after.
float heardOn(const PulseServer& server, const QString& sink, const std::function<void()>& action,
              std::chrono::milliseconds after = 250ms) {
    PulseServer::Recorder recorder(server, sink, recordingRate);
    action();
    std::this_thread::sleep_for(after);
    return peak(recorder.stop());
}

// The program's output on a private PulseAudio server with null sinks, recorded from the sinks'
// monitors.
class SoundEngineSoundServer : public testing::Test {
protected:
    // A 440 Hz tone at half level.
    static DecodedSample tone(double seconds) {
        DecodedSample sample;
        sample.channels = 1;
        sample.sampleRate = recordingRate;
        sample.frameCount = static_cast<std::uint32_t>(seconds * recordingRate);
        for (std::uint32_t i = 0; i < sample.frameCount; ++i) {
            sample.samples.push_back(
                0.5f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / float(recordingRate)));
        }
        return sample;
    }

    void SetUp() override {
        if (!PulseServer::available()) {
            GTEST_SKIP() << "pulseaudio, pactl or parec is not installed";
        }
        for (const char* name : {"key_01.wav", "key_02.wav"}) {
            SampleFixture::writeTone(
                SampleFixture::sampleFile(resources.path(), SoundProfileID::thock, name), 440.0,
                toneSeconds);
        }
    }

    static constexpr double toneSeconds = 0.15;

    void startEngine() {
        engine = SoundEngine::makeSystemDefault(resources.path());
        engine->setSpatialAudioEnabled(false);
        engine->reloadProfile(SoundProfileID::thock);
        // Profiles load in the background: a press before then plays the default profile, which
        // has no samples here.
        ASSERT_TRUE(engine->waitUntilProfileLoaded());
    }

    float pressHeardOn(const QString& sink) {
        return heardOn(server, sink, [this] { engine->play(keyK); });
    }

    TemporaryDirectory resources;
    PulseServer server;
    std::unique_ptr<SoundEngine> engine;
};

constexpr float heard = 0.05f;

TEST_F(SoundEngineSoundServer, TheStreamMixesOnlyWhileSomethingSounds) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // A 440 Hz tone of 100 ms from each wake.
    struct Tone final : MixSource {
        std::atomic<std::int64_t> left{0};
        std::int64_t phase = 0;
        void mix(float* out, int frames) override {
            for (int i = 0; i < frames; ++i) {
                const bool sounding = left.fetch_sub(1) > 0;
                const float value =
                    sounding
                        ? 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * float(phase++) / 48000.f)
                        : 0.0f;
                out[2 * i] = value;
                out[2 * i + 1] = value;
            }
        }
        bool startInPast(float*, int) override { return false; }
    } tone;
    auto output = AudioOutput::systemDefault(tone);
    ASSERT_TRUE(output->start());
    ASSERT_TRUE(output->usesSoundServer());
    EXPECT_FALSE(output->isMixing()) << "nothing sounded yet";

    // Twice: the second wake finds the stream corked and must uncork it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const float level = heardOn(server, QStringLiteral("one"), [&] {
            tone.left = 4800;
            output->wake(4800);
            EXPECT_TRUE(output->isMixing());
        });
        EXPECT_GT(level, heard);
        // 100 ms of tone, then quiet: corked well within a second.
        EXPECT_TRUE(eventually([&] { return !output->isMixing(); }, 1s))
            << "still mixing after the sound ended";
    }
}

TEST_F(SoundEngineSoundServer, AKeyPressIsHeardWithSpatialAudioOnAndOff) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    startEngine();
    for (const bool spatial : {true, false}) {
        SCOPED_TRACE(spatial);
        engine->setSpatialAudioEnabled(spatial);
        ASSERT_TRUE(engine->waitUntilProfileLoaded());
        EXPECT_GT(pressHeardOn(QStringLiteral("one")), heard);
    }
}

// After each change of output, the next key press sounds on the output that is there now.
struct OutputChange {
    const char* name;
    QStringList sinksAtStart;
    std::function<void(PulseServer&)> change;
    QString sinkAfter;
};

class SoundEngineOutputChange : public SoundEngineSoundServer,
                                public testing::WithParamInterface<OutputChange> {};

TEST_P(SoundEngineOutputChange, TheNextKeyPressSoundsOnTheNewOutput) {
    const auto& change = GetParam();
    ASSERT_TRUE(server.start(change.sinksAtStart)) << server.error().toStdString();
    startEngine();
    ASSERT_TRUE(engine->isRunning());
    ASSERT_GT(pressHeardOn(change.sinksAtStart.front()), heard);

    change.change(server);
    // Let the server's news reach the client before the press.
    std::this_thread::sleep_for(150ms);

    EXPECT_GT(pressHeardOn(change.sinkAfter), heard);
    EXPECT_TRUE(engine->isRunning());
}

const OutputChange outputChanges[] = {
    {"ServerRestart",
     {QStringLiteral("one")},
     [](PulseServer& server) {
         server.stop();
         ASSERT_TRUE(server.start()) << server.error().toStdString();
     },
     QStringLiteral("one")},
    {"DefaultSinkChange",
     {QStringLiteral("one"), QStringLiteral("two")},
     [](PulseServer& server) {
         ASSERT_TRUE(server.pactl({QStringLiteral("set-default-sink"), QStringLiteral("two")}));
     },
     QStringLiteral("two")},
    {"SinkUnpluggedAnotherLeft",
     {QStringLiteral("one"), QStringLiteral("two")},
     [](PulseServer& server) {
         const int module = server.sinkModule(QStringLiteral("one"));
         ASSERT_GE(module, 0);
         ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), QString::number(module)}));
     },
     QStringLiteral("two")},
    {"SinkUnpluggedThenAnotherPluggedIn",
     {QStringLiteral("one")},
     [](PulseServer& server) {
         const int module = server.sinkModule(QStringLiteral("one"));
         ASSERT_GE(module, 0);
         ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), QString::number(module)}));
         std::this_thread::sleep_for(100ms);
         ASSERT_TRUE(
             server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                           QStringLiteral("sink_name=three")}));
     },
     QStringLiteral("three")},
};

INSTANTIATE_TEST_SUITE_P(Changes, SoundEngineOutputChange, testing::ValuesIn(outputChanges),
                         [](const auto& change) { return std::string(change.param.name); });

// The chosen output: which sinks hear the next key press, and for how long.
class SoundEngineChosenOutput : public SoundEngineSoundServer {
protected:
    // How long the recording sounds, in 5 ms windows above the level of a key heard.
    static double secondsHeard(const std::vector<float>& samples) {
        constexpr std::size_t window = 2 * recordingRate / 200;
        int sounding = 0;
        for (std::size_t start = 0; start + window <= samples.size(); start += window) {
            const std::vector<float> part(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                          samples.begin() +
                                              static_cast<std::ptrdiff_t>(start + window));
            sounding += peak(part) > heard ? 1 : 0;
        }
        return sounding * 0.005;
    }

    // After `change`, the stream plays on `sink`, and the next key press is heard there, whole,
    // and on no other of `sinks`. Recordings run on from one press to the next: one takes up to
    // two seconds to start on an idle null sink.
    void expectPlaysOn(
        const QString& sink, const QStringList& sinks, const std::function<void()>& change = [] {},
        std::source_location caller = std::source_location::current()) {
        SCOPED_TRACE(testing::Message() << "from line " << caller.line());
        record(sinks);
        for (const QString& name : sinks) {
            if (recorders[name] != nullptr) {
                recorders[name]->mark();
            }
        }
        change();
        // Sinks that came with the change.
        record(sinks);
        EXPECT_TRUE(eventually([&] { return engine->outputDeviceInUse() == sink.toStdString(); }))
            << "plays on " << engine->outputDeviceInUse();
        engine->play(keyK);
        // Long enough for a loaded machine.
        std::this_thread::sleep_for(400ms);
        for (const QString& name : sinks) {
            ASSERT_NE(recorders[name], nullptr) << "no sink " << name.toStdString();
            const std::vector<float> recording = recorders[name]->sinceMark();
            if (name == sink) {
                EXPECT_GE(secondsHeard(recording), toneSeconds - 0.03)
                    << "not heard whole on " << name.toStdString();
            } else {
                EXPECT_LT(peak(recording), silent) << "heard on " << name.toStdString();
            }
        }
    }

    // Records each of `sinks` that is there and not recorded yet.
    void record(const QStringList& sinks) {
        for (const QString& name : sinks) {
            auto& recorder = recorders[name];
            if ((recorder == nullptr || !recorder->isRecording()) && server.sinkModule(name) >= 0) {
                recorder = std::make_unique<PulseServer::Recorder>(server, name, recordingRate);
            }
        }
    }

    bool unloadSink(const QString& sink) {
        // Its recording would go on, from the default source the server moves it to.
        recorders.erase(sink);
        const int module = server.sinkModule(sink);
        return module >= 0 &&
               server.pactl({QStringLiteral("unload-module"), QString::number(module)});
    }
    bool loadSink(const QString& sink) {
        return server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("rate=48000"), QStringLiteral("sink_name=") + sink});
    }

    static constexpr float silent = 0.01f;
    std::map<QString, std::unique_ptr<PulseServer::Recorder>> recorders;
    const QString one = QStringLiteral("one");
    const QString two = QStringLiteral("two");
    const QString three = QStringLiteral("three");
};

TEST_F(SoundEngineChosenOutput, ItTakesTheSoundFollowsTheDefaultWhileGoneAndTakesItBack) {
    ASSERT_TRUE(server.start({one, two})) << server.error().toStdString();
    startEngine();
    expectPlaysOn(one, {one, two});
    expectPlaysOn(two, {one, two}, [&] { engine->setOutputDevice("two"); });

    // Unplugged while a key sounds: the default output meanwhile.
    expectPlaysOn(one, {one}, [&] {
        engine->play(keyK);
        ASSERT_TRUE(unloadSink(two));
    });

    // Back, again while a key sounds (on the default output still): the sound returns by itself.
    expectPlaysOn(two, {two}, [&] {
        engine->play(keyK);
        ASSERT_TRUE(loadSink(two));
    });
    expectPlaysOn(two, {one, two});
}

TEST_F(SoundEngineChosenOutput, AnOutputMissingAtTheStartIsTakenWhenItComesAndAfterARestart) {
    ASSERT_TRUE(server.start({one})) << server.error().toStdString();
    startEngine();
    expectPlaysOn(one, {one}, [&] { engine->setOutputDevice("three"); });

    expectPlaysOn(three, {one, three}, [&] { ASSERT_TRUE(loadSink(three)); });

    // The stream on the new server, opened by the next press, plays there too; that press
    // included.
    server.stop();
    ASSERT_TRUE(eventually([&] { return !engine->isRunning(); }));
    ASSERT_TRUE(server.start({one, three})) << server.error().toStdString();
    {
        PulseServer::Recorder recorder(server, three, recordingRate);
        engine->play(keyK);
        std::this_thread::sleep_for(400ms);
        EXPECT_GE(secondsHeard(recorder.stop()), toneSeconds - 0.03);
    }
    expectPlaysOn(three, {one, three});
}

TEST_F(SoundEngineChosenOutput, TheSystemDefaultIsFollowedAgainOnceChosen) {
    ASSERT_TRUE(server.start({one, two})) << server.error().toStdString();
    startEngine();
    expectPlaysOn(two, {one, two}, [&] { engine->setOutputDevice("two"); });
    expectPlaysOn(one, {one, two}, [&] { engine->setOutputDevice(""); });
    expectPlaysOn(two, {one, two}, [&] {
        ASSERT_TRUE(server.pactl({QStringLiteral("set-default-sink"), two}));
    });
    expectPlaysOn(one, {one, two}, [&] {
        ASSERT_TRUE(server.pactl({QStringLiteral("set-default-sink"), one}));
    });

    // Chosen while the stream was already on the default output for want of the chosen one: the
    // server still remembers that one and takes the stream back when it returns; the program
    // does not let it.
    expectPlaysOn(two, {one, two}, [&] { engine->setOutputDevice("two"); });
    expectPlaysOn(one, {one}, [&] { ASSERT_TRUE(unloadSink(two)); });
    engine->setOutputDevice("");
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(loadSink(two));
    std::this_thread::sleep_for(300ms);
    expectPlaysOn(one, {one, two});
}

// The stream's thread asks for frames until the engine is gone: it must never reach a destroyed
// engine, and the program's end, with sounds playing, must be quiet and clean.
TEST_F(SoundEngineSoundServer, AnEngineGoesAwayCleanlyWhileItsSoundsPlay) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    for (int round = 0; round < 20; ++round) {
        startEngine();
        engine->setSpatialAudioEnabled(round % 2 == 0);
        for (std::uint16_t key = 0; key < 8; ++key) {
            engine->play(key);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
        engine.reset();
    }
}

// A sample made in memory: a steady tone at a level of its own.
DecodedSample steadyTone(double pitch, double seconds, float level) {
    DecodedSample sample;
    sample.channels = 1;
    sample.sampleRate = recordingRate;
    sample.frameCount = static_cast<std::uint32_t>(seconds * recordingRate);
    for (std::uint32_t i = 0; i < sample.frameCount; ++i) {
        sample.samples.push_back(level * static_cast<float>(std::sin(2.0 * 3.14159265358979 *
                                                                     pitch * i / recordingRate)));
    }
    return sample;
}

// While sounds play, the stream keeps tens of milliseconds of mix queued at the server; a key
// pressed then is heard ahead of that queue, as soon as it would be from a quiet stream.
TEST_F(SoundEngineSoundServer, AKeyPressedWhileSoundsPlayIsNotQueuedBehindThem) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    engine = SoundEngine::makeSystemDefault(resources.path());
    engine->setSpatialAudioEnabled(false);
    // Normal keys take turns: a long quiet hum, then a short loud beep.
    SoundContent content;
    content.samples = {steadyTone(300.0, 2.0, 0.04f), steadyTone(1000.0, 0.2, 0.6f)};
    content.categorySamples[static_cast<std::size_t>(KeyCategory::normal)] = {0, 1};
    engine->reloadContent([&] { return content; });
    ASSERT_TRUE(engine->waitUntilProfileLoaded());

    std::vector<double> lateness;
    for (int round = 0; round < 3; ++round) {
        PulseServer::Recorder recorder(server, QStringLiteral("one"), recordingRate);
        std::this_thread::sleep_for(100ms);
        const auto hum = std::chrono::steady_clock::now();
        engine->play(keyK);
        std::this_thread::sleep_for(300ms);
        const auto beep = std::chrono::steady_clock::now();
        engine->play(keyK);
        std::this_thread::sleep_for(600ms);
        const auto recording = recorder.stop();

        auto onset = [&](float level) {
            for (std::size_t i = 0; i < recording.size(); ++i) {
                if (std::fabs(recording[i]) > level) {
                    return static_cast<double>(i / 2) / recordingRate;
                }
            }
            return -1.0;
        };
        const double humAt = onset(0.01f);
        const double beepAt = onset(0.25f);
        ASSERT_GE(humAt, 0.0);
        ASSERT_GT(beepAt, humAt);
        const double pressed = std::chrono::duration<double>(beep - hum).count();
        lateness.push_back((beepAt - humAt - pressed) * 1000.0);
        engine->reloadContent([&] { return content; }); // the turns start over
        ASSERT_TRUE(engine->waitUntilProfileLoaded());
        std::this_thread::sleep_for(200ms);
    }
    // The queue is over 40 ms; the beep may come a few milliseconds later than the hum did (it
    // goes through the server's own buffer), never behind the queue.
    std::sort(lateness.begin(), lateness.end());
    EXPECT_LT(lateness[1], 15.0) << "ms later than the hum, median of " << lateness[0] << ", "
                                 << lateness[1] << ", " << lateness[2];
}

} // namespace
