#include "support/PulseServer.h"
#include "support/SampleFixture.h"

#include "Sound/SoundEngine.h"
#include "platform/audio/AudioOutput.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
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
    void SetUp() override {
        if (!PulseServer::available()) {
            GTEST_SKIP() << "pulseaudio, pactl or parec is not installed";
        }
        for (const char* name : {"key_01.wav", "key_02.wav"}) {
            SampleFixture::writeTone(
                SampleFixture::sampleFile(resources.path(), SoundProfileID::thock, name), 440.0,
                0.15);
        }
    }

    void startEngine() {
        engine = SoundEngine::makeSystemDefault(resources.path());
        engine->setSpatialAudioEnabled(false);
        engine->reloadProfile(SoundProfileID::thock);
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
    std::atomic<std::int64_t> toneLeft{0};
    std::int64_t phase = 0;
    auto output = AudioOutput::systemDefault([&](float* out, int frames) {
        for (int i = 0; i < frames; ++i) {
            const bool sounding = toneLeft.fetch_sub(1) > 0;
            const float value =
                sounding ? 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * float(phase++) / 48000.f)
                         : 0.0f;
            out[2 * i] = value;
            out[2 * i + 1] = value;
        }
    });
    ASSERT_TRUE(output->start());
    ASSERT_TRUE(output->usesSoundServer());
    EXPECT_FALSE(output->isMixing()) << "nothing sounded yet";

    // Twice: the second wake finds the stream corked and must uncork it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const float level = heardOn(server, QStringLiteral("one"), [&] {
            toneLeft = 4800;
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

} // namespace
