#include "Core/AppSettings.h"
#include "platform/store/SettingsStore.h"
#include "support/TemporaryDirectory.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class AppSettingsTest : public testing::Test {
protected:
    QString path() const {
        return QString::fromStdString((directory.path() / "tastolino" / "settings.json").string());
    }

    void writeFile(const QJsonObject& contents) const {
        SettingsStore seed(path());
        for (auto it = contents.begin(); it != contents.end(); ++it) {
            if (it->isBool()) {
                seed.setBool(it.key(), it->toBool());
            } else if (it->isDouble()) {
                seed.setDouble(it.key(), it->toDouble());
            } else {
                seed.setString(it.key(), it->toString());
            }
        }
    }

    // What the file holds once `store` has written what it has.
    QJsonObject readFile(SettingsStore& store) const {
        store.flush();
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    TemporaryDirectory directory;
};

TEST_F(AppSettingsTest, FirstStartUsesDefaultsAndMarksTheOptIn) {
    SettingsStore store(path());
    AppSettings settings(store);
    EXPECT_TRUE(settings.isEnabled());
    EXPECT_TRUE(settings.enableSound());
    EXPECT_FALSE(settings.enableVisualizer());
    EXPECT_EQ(settings.outputVolume(), 1.0);
    EXPECT_TRUE(settings.enableSpatialAudio());
    EXPECT_FALSE(settings.launchAtLogin());
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::default_);
    EXPECT_EQ(settings.visualizerPosition(), VisualizerPosition::bottomCenter);
    EXPECT_EQ(settings.visualizerTheme(), VisualizerTheme::arctic);
    EXPECT_FALSE(settings.hasCompletedPermissionOnboarding());
    EXPECT_FALSE(settings.requestedSettingsTab().has_value());

    // Only the two migration writes reach the file; defaults are never written.
    EXPECT_EQ(readFile(store), (QJsonObject{{"zumvex.enableVisualizer", false},
                                            {"zumvex.visualizerRequiresExplicitOptIn", true}}));
}

TEST_F(AppSettingsTest, StartsFromStoredValues) {
    struct Case {
        const char* name;
        QJsonObject stored;
        std::function<void(const AppSettings&)> check;
    };
    const std::vector<Case> cases = {
        {"stored choices",
         {{"zumvex.isEnabled", false},
          {"zumvex.selectedProfile", "oreo"},
          {"zumvex.outputVolume", 0.25},
          {"zumvex.enableSpatialAudio", false},
          {"zumvex.enableSound", false},
          {"zumvex.visualizerPosition", "topRight"},
          {"zumvex.visualizerTheme", "sakura"},
          {"zumvex.launchAtLogin", true},
          {"zumvex.hasCompletedPermissionOnboarding", true}},
         [](const AppSettings& s) {
             EXPECT_FALSE(s.isEnabled());
             EXPECT_EQ(s.selectedProfile(), SoundProfileID::oreo);
             EXPECT_EQ(s.outputVolume(), 0.25);
             EXPECT_FALSE(s.enableSpatialAudio());
             EXPECT_FALSE(s.enableSound());
             EXPECT_EQ(s.visualizerPosition(), VisualizerPosition::topRight);
             EXPECT_EQ(s.visualizerTheme(), VisualizerTheme::sakura);
             EXPECT_TRUE(s.launchAtLogin());
             EXPECT_TRUE(s.hasCompletedPermissionOnboarding());
         }},
        {"visualizer switched off once without the opt-in marker",
         {{"zumvex.enableVisualizer", true}},
         [](const AppSettings& s) {
             EXPECT_FALSE(s.enableVisualizer());
         }},
        {"visualizer kept on once the marker is there",
         {{"zumvex.enableVisualizer", true}, {"zumvex.visualizerRequiresExplicitOptIn", true}},
         [](const AppSettings& s) {
             EXPECT_TRUE(s.enableVisualizer());
         }},
        {"unknown profile",
         {{"zumvex.selectedProfile", "Clicky"}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.selectedProfile(), SoundProfileID::default_);
         }},
        {"volume above range",
         {{"zumvex.outputVolume", 1.7}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.outputVolume(), 1.0);
         }},
        {"volume below range",
         {{"zumvex.outputVolume", -0.2}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.outputVolume(), 0.0);
         }},
        {"legacy placement",
         {{"zumvex.menuBarPosition", "left"}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.visualizerPosition(), VisualizerPosition::bottomLeft);
         }},
        {"legacy placement unknown",
         {{"zumvex.menuBarPosition", "Left"}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.visualizerPosition(), VisualizerPosition::bottomCenter);
         }},
        {"unknown placement does not fall back to the legacy key",
         {{"zumvex.visualizerPosition", "middle"}, {"zumvex.menuBarPosition", "left"}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.visualizerPosition(), VisualizerPosition::bottomCenter);
         }},
        {"chosen output",
         {{"zumvex.outputDevice", "alsa_output.usb-headset.analog-stereo"},
          {"zumvex.outputDeviceDescription", "USB Headset"}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.outputDevice(),
                       (AudioOutputDevice{"alsa_output.usb-headset.analog-stereo", "USB Headset"}));
         }},
        {"chosen output without its description",
         {{"zumvex.outputDevice", "bluez_sink.00_11"}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.outputDevice(),
                       (AudioOutputDevice{"bluez_sink.00_11", "bluez_sink.00_11"}));
         }},
        {"default output, or an output of the wrong type",
         {{"zumvex.outputDevice", ""}, {"zumvex.outputDeviceDescription", "USB Headset"}},
         [](const AppSettings& s) {
             EXPECT_FALSE(s.outputDevice().has_value());
         }},
        {"values of the wrong type",
         {{"zumvex.isEnabled", "no"},
          {"zumvex.outputVolume", "0.5"},
          {"zumvex.enableSound", 0.0},
          {"zumvex.visualizerTheme", "Arctic"},
          {"zumvex.selectedProfile", "3"},
          {"zumvex.outputDevice", 2.0}},
         [](const AppSettings& s) {
             EXPECT_FALSE(s.outputDevice().has_value());
             EXPECT_TRUE(s.isEnabled());
             EXPECT_EQ(s.outputVolume(), 1.0);
             EXPECT_TRUE(s.enableSound());
             EXPECT_EQ(s.visualizerTheme(), VisualizerTheme::arctic);
             EXPECT_EQ(s.selectedProfile(), SoundProfileID::default_);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        writeFile(c.stored);
        SettingsStore store(path());
        AppSettings settings(store);
        c.check(settings);
        // Start-up writes nothing back but the opt-in migration: wrong and legacy values stay
        // until the user assigns the property.
        QJsonObject expected = c.stored;
        if (!c.stored.contains("zumvex.visualizerRequiresExplicitOptIn")) {
            expected.insert("zumvex.enableVisualizer", false);
            expected.insert("zumvex.visualizerRequiresExplicitOptIn", true);
        }
        EXPECT_EQ(readFile(store), expected);
    }
}

TEST_F(AppSettingsTest, AnnouncesBeforeStoringThenPersists) {
    SettingsStore store(path());
    AppSettings settings(store);
    std::vector<QString> events;
    SoundProfileID held = SoundProfileID::default_;
    QObject::connect(&settings, &AppSettings::objectWillChange,
                     [&] { events.push_back(QStringLiteral("will change")); });
    QObject::connect(&settings, &AppSettings::selectedProfileWillChange,
                     [&](SoundProfileID profile) {
                         // The model still holds the old value, the file too.
                         EXPECT_EQ(settings.selectedProfile(), held);
                         events.push_back(QString::fromUtf8(profile.rawValue().data()));
                     });
    QObject::connect(&settings, &AppSettings::changed, [&](AppSettings::Setting setting) {
        // After the store: the model and the store both hold the new value.
        EXPECT_EQ(setting, AppSettings::Setting::selectedProfile);
        EXPECT_EQ(settings.selectedProfile(), SoundProfileID::mxBlue);
        EXPECT_EQ(store.object("zumvex.selectedProfile"), QJsonValue("mxBlue"));
        events.push_back(QStringLiteral("changed"));
    });
    EXPECT_FALSE(readFile(store).contains("zumvex.selectedProfile"));
    settings.setSelectedProfile(SoundProfileID::mxBlue);
    EXPECT_EQ(events, (std::vector<QString>{"will change", "mxBlue", "changed"}));
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::mxBlue);
    EXPECT_EQ(readFile(store).value("zumvex.selectedProfile"), QJsonValue("mxBlue"));

    // The same value again is announced and written again.
    held = SoundProfileID::mxBlue;
    QFile::remove(path());
    settings.setSelectedProfile(SoundProfileID::mxBlue);
    EXPECT_EQ(events.size(), 6u);
    EXPECT_EQ(readFile(store).value("zumvex.selectedProfile"), QJsonValue("mxBlue"));
}

TEST_F(AppSettingsTest, EveryPropertyPersistsWithItsType) {
    SettingsStore store(path());
    AppSettings settings(store);
    settings.setIsEnabled(false);
    settings.setLaunchAtLogin(true);
    settings.setOutputVolume(0.5);
    settings.setEnableSpatialAudio(false);
    settings.setEnableSound(false);
    settings.setEnableVisualizer(true);
    settings.setVisualizerPosition(VisualizerPosition::followCursor);
    settings.setVisualizerTheme(VisualizerTheme::retro);
    settings.setHasCompletedPermissionOnboarding(true);
    settings.setRequestedSettingsTab(SettingsTab::sound);

    const QJsonObject expected{
        {"zumvex.isEnabled", false},
        {"zumvex.launchAtLogin", true},
        {"zumvex.outputVolume", 0.5},
        {"zumvex.enableSpatialAudio", false},
        {"zumvex.enableSound", false},
        {"zumvex.enableVisualizer", true},
        {"zumvex.visualizerRequiresExplicitOptIn", true},
        {"zumvex.visualizerPosition", "followCursor"},
        {"zumvex.visualizerTheme", "retro"},
        {"zumvex.hasCompletedPermissionOnboarding", true},
    };
    EXPECT_EQ(readFile(store), expected);
    EXPECT_EQ(settings.requestedSettingsTab(), SettingsTab::sound);

    // And a new model reads them all back.
    SettingsStore again(path());
    AppSettings reloaded(again);
    EXPECT_FALSE(reloaded.isEnabled());
    EXPECT_TRUE(reloaded.launchAtLogin());
    EXPECT_EQ(reloaded.outputVolume(), 0.5);
    EXPECT_TRUE(reloaded.enableVisualizer());
    EXPECT_EQ(reloaded.visualizerPosition(), VisualizerPosition::followCursor);
    EXPECT_EQ(reloaded.visualizerTheme(), VisualizerTheme::retro);
    EXPECT_FALSE(reloaded.requestedSettingsTab().has_value());
}

// The output is stored by its stable name under keys of its own; the file's other keys stay as
// they were.
TEST_F(AppSettingsTest, TheChosenOutputIsStoredUnderItsOwnKeysAndComesBack) {
    writeFile({{"zumvex.outputVolume", 0.5}, {"zumvex.selectedProfile", "oreo"}});
    const AudioOutputDevice headset{"alsa_output.usb-headset.analog-stereo", "USB Headset"};
    {
        SettingsStore store(path());
        AppSettings settings(store);
        std::vector<std::optional<AudioOutputDevice>> announced;
        QObject::connect(
            &settings, &AppSettings::outputDeviceWillChange,
            [&](const std::optional<AudioOutputDevice>& device) { announced.push_back(device); });
        settings.setOutputDevice(headset);
        EXPECT_EQ(announced, (std::vector<std::optional<AudioOutputDevice>>{headset}));
        const QJsonObject file = readFile(store);
        EXPECT_EQ(file.value("zumvex.outputDevice"), QJsonValue(headset.name));
        EXPECT_EQ(file.value("zumvex.outputDeviceDescription"), QJsonValue("USB Headset"));
        EXPECT_EQ(file.value("zumvex.outputVolume"), QJsonValue(0.5));
        EXPECT_EQ(file.value("zumvex.selectedProfile"), QJsonValue("oreo"));
    }
    {
        SettingsStore store(path());
        AppSettings settings(store);
        EXPECT_EQ(settings.outputDevice(), headset);
        // A device without a name is the default output.
        settings.setOutputDevice(AudioOutputDevice{{}, "Nothing"});
        EXPECT_FALSE(settings.outputDevice().has_value());
        EXPECT_EQ(readFile(store).value("zumvex.outputDevice"), QJsonValue(""));
    }
    SettingsStore store(path());
    AppSettings settings(store);
    EXPECT_FALSE(settings.outputDevice().has_value());
}

TEST_F(AppSettingsTest, VolumeOutOfRangeIsAnnouncedTwiceAndStoredClamped) {
    SettingsStore store(path());
    AppSettings settings(store);
    std::vector<double> announced;
    QObject::connect(&settings, &AppSettings::outputVolumeWillChange,
                     [&](double value) { announced.push_back(value); });
    // One after-store signal per assignment, with the clamped value in place.
    std::vector<double> afterStore;
    QObject::connect(&settings, &AppSettings::changed,
                     [&](AppSettings::Setting) { afterStore.push_back(settings.outputVolume()); });

    const struct {
        double assigned;
        std::vector<double> announced;
        double stored;
    } cases[] = {
        {1.5, {1.5, 1.0}, 1.0}, {-0.2, {-0.2, 0.0}, 0.0}, {0.0, {0.0}, 0.0},
        {1.0, {1.0}, 1.0},      {0.3, {0.3}, 0.3},
    };
    for (const auto& c : cases) {
        announced.clear();
        afterStore.clear();
        settings.setOutputVolume(c.assigned);
        EXPECT_EQ(announced, c.announced) << c.assigned;
        EXPECT_EQ(afterStore, std::vector<double>{c.stored}) << c.assigned;
        EXPECT_EQ(settings.outputVolume(), c.stored);
        EXPECT_EQ(readFile(store).value("zumvex.outputVolume").toDouble(), c.stored);
    }

    // NaN would poison the store (JSON has no NaN) and the engine: it counts as silence.
    announced.clear();
    settings.setOutputVolume(std::nan(""));
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1], 0.0);
    EXPECT_EQ(settings.outputVolume(), 0.0);
    EXPECT_EQ(readFile(store).value("zumvex.outputVolume"), QJsonValue(0.0));
}

TEST_F(AppSettingsTest, CyclesThroughProfilesAndWraps) {
    SettingsStore store(path());
    AppSettings settings(store);
    settings.setSelectedProfile(SoundProfileID::razerGreen);
    settings.cycleToNextProfile();
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::apexPro);
    settings.cycleToNextProfile();
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::default_);
    EXPECT_EQ(readFile(store).value("zumvex.selectedProfile"), QJsonValue("default"));
    for (std::size_t i = 0; i < SoundProfileID::count; ++i) {
        settings.cycleToNextProfile();
    }
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::default_);
}

// The hot key's round: the built-in profiles, then the packs, then the first profile again. A
// pack chosen is stored under its own key; choosing a profile ends it, and the built-in choice
// is kept underneath meanwhile.
TEST_F(AppSettingsTest, CyclesOnThroughTheSoundPacksAndKeepsTheBuiltInChoice) {
    writeFile({{"zumvex.selectedProfile", "apexPro"}, {"zumvex.isEnabled", true}});
    SettingsStore store(path());
    AppSettings settings(store);
    std::vector<QString> announced;
    QObject::connect(&settings, &AppSettings::selectedSoundPackWillChange,
                     [&](const QString& id) { announced.push_back(id); });
    const QStringList packs = {"Blue", "Cream"};

    settings.cycleToNextProfile(packs);
    EXPECT_EQ(settings.selectedSoundPack(), "Blue");
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::apexPro);
    settings.cycleToNextProfile(packs);
    EXPECT_EQ(settings.selectedSoundPack(), "Cream");
    EXPECT_EQ(readFile(store), (QJsonObject{{"zumvex.selectedProfile", "apexPro"},
                                            {"zumvex.isEnabled", true},
                                            {"zumvex.enableVisualizer", false},
                                            {"zumvex.visualizerRequiresExplicitOptIn", true},
                                            {"zumvex.selectedSoundPack", "Cream"}}));
    settings.cycleToNextProfile(packs);
    EXPECT_EQ(settings.selectedSoundPack(), "");
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::default_);
    EXPECT_EQ(announced, (std::vector<QString>{"Blue", "Cream"}));
    EXPECT_EQ(readFile(store).value("zumvex.selectedSoundPack"), QJsonValue(""));

    // A pack that is gone counts as the profile underneath.
    settings.setSelectedSoundPack("Gone");
    settings.cycleToNextProfile(packs);
    EXPECT_EQ(settings.selectedSoundPack(), "");
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::thock);

    // The choice survives a restart.
    settings.setSelectedSoundPack("Cream");
    store.flush();
    SettingsStore reopened(path());
    EXPECT_EQ(AppSettings(reopened).selectedSoundPack(), "Cream");
}

} // namespace
