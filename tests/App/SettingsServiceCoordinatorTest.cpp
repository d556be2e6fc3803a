#include "App/SettingsServiceCoordinator.h"

#include "support/CountingKeySource.h"
#include "support/FakeKeyboardFolder.h"
#include "support/FakeScreenEnvironment.h"
#include "support/RecordingConsumer.h"
#include "support/SampleFixture.h"
#include "support/SoundPackFixture.h"

#include "App/KeyEventRouter.h"
#include "Core/AppSettings.h"
#include "Input/KeyEventConsumer.h"
#include "Input/KeyboardEventMonitor.h"
#include "Permissions/PermissionManager.h"
#include "Sound/SoundEngine.h"
#include "Sound/SoundPackLibrary.h"
#include "TypingVisualizer/OverlayPanel.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "platform/input/EvdevKeyEventSource.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/FakeInputAccess.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int rate = 48000;
constexpr std::uint16_t keyK = 40; // KEY_K on the fake keyboard

// Each profile's first normal-key sample, which is also its preview, has a pitch of its own.
constexpr SoundProfileID lowProfile = SoundProfileID::thock;
constexpr double lowPitch = 300.0;
constexpr SoundProfileID highProfile = SoundProfileID::mxBlue;
constexpr double highPitch = 600.0;

// The program's own routing of key events, counting the key-downs it is handed.
class CountingRouter final : public KeyEventConsumer {
public:
    CountingRouter(SoundEngine& engine, TypingVisualizer& visualizer)
        : router(engine, visualizer) {}
    void play(std::uint16_t keyCode) override {
        router.play(keyCode);
        ++delivered;
    }
    void playRelease(std::uint16_t keyCode) override { router.playRelease(keyCode); }
    void recordKeyDown(std::uint16_t keyCode) override {
        router.recordKeyDown(keyCode);
        ++recorded;
    }
    void recordKeyUp(std::uint16_t keyCode) override { router.recordKeyUp(keyCode); }

    std::atomic<int> delivered{0};
    int recorded = 0;

private:
    KeyEventRouter router;
};

struct Expected {
    bool listening;
    bool keysSound;
    bool overlayShown;
};

class SettingsServiceCoordinatorTest : public testing::Test {
protected:
    SettingsServiceCoordinatorTest() {
        writePreview(lowProfile, lowPitch);
        writePreview(highProfile, highPitch);
        folder.plug("event0");
        screens.screenList = {FakeScreenEnvironment::laptop()};
        screens.main = FakeScreenEnvironment::laptop();
        settings.setSelectedProfile(lowProfile);
        settings.setEnableSpatialAudio(false);
    }
    ~SettingsServiceCoordinatorTest() override { coordinator.reset(); }

    void writePreview(SoundProfileID profile, double pitch) {
        SampleFixture::writeTone(SampleFixture::sampleFile(resources.path(), profile, "key_01.wav"),
                                 pitch, 0.08, rate);
    }

    void start() {
        coordinator = std::make_unique<SettingsServiceCoordinator>(settings, permissions, *engine,
                                                                   soundPacks, monitor, visualizer);
        coordinator->start();
        settle(30ms);
        // The selected profile's sounds are rendered in the background.
        ASSERT_TRUE(engine->waitUntilProfileLoaded());
    }

    std::vector<float> render(double seconds) {
        std::vector<float> out(static_cast<std::size_t>(seconds * rate) * 2);
        engine->render(out.data(), out.size() / 2);
        return out;
    }
    // Loudness of the next tenth of a second, long enough for any sample to end.
    double loudness() { return SampleFixture::rms(render(0.1)); }
    double pitch() {
        return SampleFixture::frequency(SampleFixture::split(render(0.1)).left, rate);
    }
    bool sounded() { return loudness() > 0.01; }

    // Runs `change`, lets the tasks it posts run, then checks what every service does.
    void expectAfter(const std::function<void()>& change, Expected expected) {
        const int startsBefore = monitorStarts;
        change();
        settle(20ms);
        render(0.5); // whatever a change itself played, and the reverb's tail

        if (expected.listening) {
            ASSERT_TRUE(processEventsUntil([&] { return sourcesAlive == 1; }))
                << "the monitor does not listen";
            const int before = consumer.delivered;
            folder.key("event0", KEY_K, 1);
            folder.key("event0", KEY_K, 0);
            const int recordedBefore = consumer.recorded;
            ASSERT_TRUE(processEventsUntil([&] { return consumer.delivered > before; }))
                << "a key on the keyboard does not reach the monitor's consumer";
            EXPECT_EQ(sounded(), expected.keysSound) << "a key from the keyboard";
            settle(20ms);
            EXPECT_EQ(consumer.recorded > recordedBefore, expected.overlayShown)
                << "the main thread hears of keys only while the overlay shows them";
        } else {
            // stop() returns once the source is closed, and start() asks for access at once. A
            // slow machine (sanitizers, a busy CI) may need longer than the settling time for
            // the posted refresh and its reaction.
            processEventsUntil([&] { return sourcesAlive == 0; });
            EXPECT_EQ(sourcesAlive, 0) << "the monitor still listens";
            EXPECT_EQ(monitorStarts, startsBefore) << "the monitor was started";
        }
        engine->play(keyK);
        EXPECT_EQ(sounded(), expected.keysSound) << "a key handed to the engine";
        EXPECT_EQ(visualizer.isVisible(), expected.overlayShown);
        const bool panelShown = visualizer.panel() != nullptr && visualizer.panel()->isVisible();
        EXPECT_EQ(panelShown, expected.overlayShown);
    }

    TemporaryDirectory resources;
    TemporaryDirectory configuration;
    TemporaryDirectory packsFolder;
    SoundPackLibrary soundPacks{packsFolder.path()};
    FakeKeyboardFolder folder;
    FakeScreenEnvironment screens;
    TypingVisualizer visualizer{screens};
    std::unique_ptr<SoundEngine> engine = SoundEngine::makeLoopback(resources.path(), rate);
    CountingRouter consumer{*engine, visualizer};
    std::atomic<int> sourcesAlive{0};
    std::atomic<int> monitorStarts{0};
    // The monitor's own check always passes: what holds it back is the coordinator's rule.
    KeyboardEventMonitor monitor{consumer,
                                 [this] {
                                     ++monitorStarts;
                                     return true;
                                 },
                                 [this] {
                                     return std::make_shared<CountingKeySource>(folder.path(),
                                                                                sourcesAlive);
                                 }};
    SettingsStore store{QString::fromStdString((configuration.path() / "settings.json").string())};
    AppSettings settings{store};
    FakeInputAccess access;
    ApplicationActivationMonitor activations{false};
    PermissionManager permissions{access, activations};
    std::unique_ptr<SettingsServiceCoordinator> coordinator;
};

TEST_F(SettingsServiceCoordinatorTest, WithoutAccessOnlyTheSoundSettingsApplyUntilAccessArrives) {
    settings.setSelectedProfile(highProfile);
    settings.setOutputVolume(0.5);
    settings.setEnableSpatialAudio(true);
    settings.setEnableVisualizer(true);
    settings.setVisualizerPosition(VisualizerPosition::topLeft);
    settings.setVisualizerTheme(VisualizerTheme::sakura);

    coordinator = std::make_unique<SettingsServiceCoordinator>(settings, permissions, *engine,
                                                               soundPacks, monitor, visualizer);
    settle(30ms);
    EXPECT_TRUE(engine->voiceOffsets(KeyCategory::normal).empty()) << "creating touches nothing";
    EXPECT_EQ(monitorStarts, 0);

    expectAfter([&] { coordinator->start(); }, {false, false, false});
    EXPECT_TRUE(engine->hrtfActive());
    // Placed sounds take a moment to render.
    ASSERT_TRUE(engine->waitUntilProfileLoaded());
    engine->playPreview();
    EXPECT_NEAR(pitch(), highPitch, highPitch * 0.03) << "the selected profile is loaded";
    engine->playPreview();
    const double halfVolume = loudness();
    render(2.0); // the reverb's tail
    settings.setOutputVolume(1.0);
    EXPECT_LT(loudness(), 1e-4) << "the volume slider plays nothing";
    engine->playPreview();
    EXPECT_NEAR(halfVolume / loudness(), 0.5, 0.05);

    // The manager's next refresh, here on activation, finds access and brings everything up.
    expectAfter(
        [&] {
            access.granted = true;
            emit activations.thisApplicationActivated();
        },
        {true, true, true});
    EXPECT_EQ(visualizer.position(), VisualizerPosition::topLeft);
    EXPECT_EQ(visualizer.theme(), VisualizerTheme::sakura);
    EXPECT_EQ(visualizer.panelFrame(),
              TypingVisualizer::fixedFrame(VisualizerPosition::topLeft, screens.laptop()));

    // Access taken away again: everything stops at the next refresh.
    expectAfter(
        [&] {
            access.granted = false;
            emit activations.thisApplicationActivated();
        },
        {false, false, false});
}

TEST_F(SettingsServiceCoordinatorTest,
       SwitchesDecideWhetherTheMonitorListensKeysSoundAndTheOverlayShows) {
    access.granted = true;
    start();
    // One switch at a time, so that every step is a single change the user can make.
    const struct {
        const char* step;
        void (AppSettings::*set)(bool);
        bool value;
        Expected expected;
    } steps[] = {
        {"visualizer on", &AppSettings::setEnableVisualizer, true, {true, true, true}},
        {"sound off, visualizer on", &AppSettings::setEnableSound, false, {true, false, true}},
        {"pause", &AppSettings::setIsEnabled, false, {false, false, false}},
        {"resume", &AppSettings::setIsEnabled, true, {true, false, true}},
        {"both off", &AppSettings::setEnableVisualizer, false, {false, false, false}},
        {"sound on", &AppSettings::setEnableSound, true, {true, true, false}},
        {"pause again", &AppSettings::setIsEnabled, false, {false, false, false}},
        {"visualizer on while paused",
         &AppSettings::setEnableVisualizer,
         true,
         {false, false, false}},
        {"sound re-assigned while paused",
         &AppSettings::setEnableSound,
         true,
         {false, false, false}},
        {"resume with both on", &AppSettings::setIsEnabled, true, {true, true, true}},
        {"unchanged value", &AppSettings::setIsEnabled, true, {true, true, true}},
    };
    expectAfter([] {}, {true, true, false});
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        expectAfter([&] { (settings.*s.set)(s.value); }, s.expected);
    }
}

TEST_F(SettingsServiceCoordinatorTest, ProfileAndSpatialChangesPlayOnePreviewWhateverTheSwitches) {
    access.granted = true;
    settings.setIsEnabled(false);
    settings.setEnableSound(false);
    start();
    EXPECT_LT(loudness(), 1e-4) << "starting plays nothing";

    // One preview: a single voice, not restarted by anything posted after the change.
    auto expectOnePreview = [&](double expectedPitch) {
        // A new profile's preview sounds once its samples are in.
        ASSERT_TRUE(engine->waitUntilProfileLoaded());
        render(0.01);
        settle(20ms);
        int playing = 0;
        for (const auto& pool : engine->voiceOffsets(KeyCategory::normal)) {
            for (int offset : pool) {
                playing += offset >= 0 ? 1 : 0;
                EXPECT_TRUE(offset < 0 || offset >= rate / 100) << "the preview started again";
            }
        }
        EXPECT_EQ(playing, 1);
        EXPECT_NEAR(pitch(), expectedPitch, expectedPitch * 0.03);
    };

    settings.setSelectedProfile(highProfile);
    expectOnePreview(highPitch);

    // Re-selecting the current profile reads its files again.
    writePreview(highProfile, 800.0);
    settings.setSelectedProfile(highProfile);
    expectOnePreview(800.0);

    settings.setEnableSpatialAudio(true);
    EXPECT_TRUE(engine->hrtfActive());
    expectOnePreview(800.0);
    settings.setEnableSpatialAudio(true);
    expectOnePreview(800.0);
    settings.setEnableSpatialAudio(false);
    EXPECT_FALSE(engine->hrtfActive());
    expectOnePreview(800.0);

    settings.setOutputVolume(0.3);
    settle(20ms);
    EXPECT_LT(loudness(), 1e-4) << "the volume slider plays nothing";
}

TEST_F(SettingsServiceCoordinatorTest, PlacementAndThemeWaitWhileTheVisualizerIsOff) {
    access.granted = true;
    start();
    const auto frame = [&](VisualizerPosition position) {
        return TypingVisualizer::fixedFrame(position, screens.laptop());
    };

    settings.setVisualizerPosition(VisualizerPosition::topRight);
    settings.setVisualizerTheme(VisualizerTheme::matcha);
    settle(20ms);
    EXPECT_FALSE(visualizer.isVisible());
    EXPECT_EQ(visualizer.position(), VisualizerPosition::bottomCenter) << "changed while off";
    EXPECT_EQ(visualizer.theme(), VisualizerTheme::arctic) << "changed while off";

    settings.setEnableVisualizer(true);
    settle(20ms);
    ASSERT_TRUE(visualizer.isVisible());
    EXPECT_EQ(visualizer.panelFrame(), frame(VisualizerPosition::topRight));
    EXPECT_EQ(visualizer.theme(), VisualizerTheme::matcha);

    // While shown, both apply at once.
    settings.setVisualizerPosition(VisualizerPosition::bottomLeft);
    settings.setVisualizerTheme(VisualizerTheme::neon);
    EXPECT_EQ(visualizer.panelFrame(), frame(VisualizerPosition::bottomLeft));
    EXPECT_EQ(visualizer.theme(), VisualizerTheme::neon);

    // Paused with the visualizer on: remembered, shown on resume.
    settings.setIsEnabled(false);
    settle(20ms);
    settings.setVisualizerPosition(VisualizerPosition::topCenter);
    settings.setVisualizerTheme(VisualizerTheme::retro);
    EXPECT_FALSE(visualizer.isVisible());
    settings.setIsEnabled(true);
    settle(20ms);
    ASSERT_TRUE(visualizer.isVisible());
    EXPECT_EQ(visualizer.panelFrame(), frame(VisualizerPosition::topCenter));
    EXPECT_EQ(visualizer.theme(), VisualizerTheme::retro);
    EXPECT_EQ(visualizer.panelsCreated(), 1);
}

TEST_F(SettingsServiceCoordinatorTest, TasksPostedBeforeTheCoordinatorGoesDoNothing) {
    access.granted = true;
    start();
    ASSERT_TRUE(processEventsUntil([&] { return sourcesAlive == 1; }));
    settings.setIsEnabled(false);
    settings.setEnableVisualizer(true);
    coordinator.reset();
    settle(30ms);
    EXPECT_EQ(sourcesAlive, 1);
    EXPECT_FALSE(visualizer.isVisible());
}

// A chosen pack plays; one that is gone at start, or goes while chosen, gives way to the built-in
// profile (the choice is kept); one broken since it was added does too, and says why.
TEST_F(SettingsServiceCoordinatorTest, AChosenPackPlaysAndTheProfileTakesOverWhenItCannot) {
    access.granted = true;
    const auto packs = packsFolder.path();
    const auto pitchOfKey = [&] {
        EXPECT_TRUE(engine->waitUntilProfileLoaded());
        render(0.3); // a preview and its tail
        engine->play(keyK);
        return pitch();
    };

    settings.setSelectedSoundPack("bright");
    start();
    EXPECT_NEAR(pitchOfKey(), lowPitch, lowPitch * 0.03) << "not there at start";

    SoundPackFixture::writeOurPack(packs / "bright", 1000.0, "Bright");
    soundPacks.rescan();
    settle(20ms);
    EXPECT_NEAR(pitchOfKey(), 1000.0, 30.0) << "there now, and still chosen";

    std::filesystem::remove_all(packs / "bright");
    ASSERT_TRUE(processEventsUntil([&] { return soundPacks.packs().empty(); }));
    settle(20ms);
    EXPECT_NEAR(pitchOfKey(), lowPitch, lowPitch * 0.03) << "removed while chosen";
    EXPECT_EQ(settings.selectedSoundPack(), "bright");

    SoundPackFixture::writeOurPack(packs / "broken", 1000.0, "Broken");
    SoundPackFixture::writeText(packs / "broken" / "key_01.wav", "no longer audio");
    soundPacks.rescan();
    settings.setSelectedSoundPack("broken");
    EXPECT_NEAR(pitchOfKey(), lowPitch, lowPitch * 0.03) << "broken";
    ASSERT_TRUE(processEventsUntil([&] { return !soundPacks.playFailure("broken").isEmpty(); }));
    EXPECT_TRUE(soundPacks.playFailure("broken").contains("“key_01.wav” is not an audio file"));
}

} // namespace
