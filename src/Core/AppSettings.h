#pragma once

#include "Core/SettingsTab.h"
#include "Core/SoundProfileID.h"
#include "Core/VisualizerPosition.h"
#include "Core/VisualizerTheme.h"
#include "platform/audio/AudioOutputDevice.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class SettingsStore;

// Everything the user can choose, loaded once at start-up and written to the store at once on
// every assignment.
//
// Every assignment, also of an unchanged value, is announced synchronously: first
// objectWillChange(), then the property's ...WillChange(newValue) while the property still holds
// the old value; then the value is stored and persisted, and changed(setting) follows. A
// subscriber that needs the model's state reads it on changed(), or in a task it posts.
// Main thread only.
class AppSettings : public QObject {
    Q_OBJECT

public:
    // Which property an assignment stored.
    enum class Setting : std::uint8_t {
        isEnabled,
        selectedProfile,
        launchAtLogin,
        outputVolume,
        enableSpatialAudio,
        enableSound,
        enableVisualizer,
        visualizerPosition,
        visualizerTheme,
        hasCompletedPermissionOnboarding,
        requestedSettingsTab,
        outputDevice,
        selectedSoundPack,
    };
    Q_ENUM(Setting)

    // The program's settings, built and owned by the application's services.
    static AppSettings& shared();

    // Loads from `store`, which must outlive the model. Runs the start-up migrations.
    explicit AppSettings(SettingsStore& store, QObject* parent = nullptr);
    ~AppSettings() override;

    bool isEnabled() const { return isEnabled_; }
    SoundProfileID selectedProfile() const { return selectedProfile_; }
    // The sound pack that plays instead of the built-in profile (its folder name), or empty for
    // the built-in profile.
    const QString& selectedSoundPack() const { return selectedSoundPack_; }
    bool launchAtLogin() const { return launchAtLogin_; }
    double outputVolume() const { return outputVolume_; }
    bool enableSpatialAudio() const { return enableSpatialAudio_; }
    bool enableSound() const { return enableSound_; }
    bool enableVisualizer() const { return enableVisualizer_; }
    VisualizerPosition visualizerPosition() const { return visualizerPosition_; }
    VisualizerTheme visualizerTheme() const { return visualizerTheme_; }
    bool hasCompletedPermissionOnboarding() const { return hasCompletedPermissionOnboarding_; }
    std::optional<SettingsTab> requestedSettingsTab() const { return requestedSettingsTab_; }
    // The sound server's output the key sounds go to; none for the system's default output.
    const std::optional<AudioOutputDevice>& outputDevice() const { return outputDevice_; }

    void setIsEnabled(bool value);
    // Choosing a built-in profile also ends the choice of a sound pack, in the same step: the
    // pack is cleared before the profile is announced.
    void setSelectedProfile(SoundProfileID value);
    // Empty goes back to the built-in profile, which stays stored as it was.
    void setSelectedSoundPack(const QString& value);
    void setLaunchAtLogin(bool value);
    // Clamped to 0...1: an out-of-range value is announced as given, then once more clamped,
    // and only the clamped value is written. NaN counts as 0.
    void setOutputVolume(double value);
    void setEnableSpatialAudio(bool value);
    void setEnableSound(bool value);
    void setEnableVisualizer(bool value);
    void setVisualizerPosition(VisualizerPosition value);
    void setVisualizerTheme(VisualizerTheme value);
    void setHasCompletedPermissionOnboarding(bool value);
    // Not persisted.
    void setRequestedSettingsTab(std::optional<SettingsTab> value);
    // Stored by the output's stable name, with its description beside it for when the output is
    // not connected. A device without a name counts as none.
    void setOutputDevice(std::optional<AudioOutputDevice> value);

    // Why changes cannot be saved now (a sentence naming the file and the reason), or empty.
    QString saveProblem() const;

    // Selects the profile after the current one: the built-in profiles, then the sound packs
    // `packs` (their ids, in list order), then the first profile again. A selected pack that is
    // not among `packs` counts as the built-in profile.
    void cycleToNextProfile(const QStringList& packs = {});

    // Opens the settings window from anywhere: posts a task that records `tab` (none lets the
    // window keep or choose its own) as requestedSettingsTab, waits openSettingsDelayMs, then
    // calls the open requester. Returns at once.
    void openSettings(std::optional<SettingsTab> tab);
    static constexpr int openSettingsDelayMs = 50;
    // What asks for the window: the application's opener. Without one, the request is posted as
    // "tastolino.openSettingsRequest" on the program's notification center, if there is one.
    void setSettingsOpenRequester(std::function<void()> requester) {
        openRequester_ = std::move(requester);
    }

    // Stored keys.
    static const QString isEnabledKey;
    static const QString selectedProfileKey;
    static const QString selectedSoundPackKey;
    static const QString launchAtLoginKey;
    static const QString outputVolumeKey;
    static const QString enableSpatialAudioKey;
    static const QString enableSoundKey;
    static const QString enableVisualizerKey;
    static const QString visualizerPositionKey;
    static const QString visualizerThemeKey;
    static const QString hasCompletedPermissionOnboardingKey;
    static const QString visualizerRequiresExplicitOptInKey;
    static const QString menuBarPositionKey;
    // The output's stable name, empty for the default output; and the name people read.
    static const QString outputDeviceKey;
    static const QString outputDeviceDescriptionKey;

signals:
    void objectWillChange();
    void isEnabledWillChange(bool newValue);
    void selectedProfileWillChange(SoundProfileID newValue);
    void selectedSoundPackWillChange(QString newValue);
    void launchAtLoginWillChange(bool newValue);
    void outputVolumeWillChange(double newValue);
    void enableSpatialAudioWillChange(bool newValue);
    void enableSoundWillChange(bool newValue);
    void enableVisualizerWillChange(bool newValue);
    void visualizerPositionWillChange(VisualizerPosition newValue);
    void visualizerThemeWillChange(VisualizerTheme newValue);
    void hasCompletedPermissionOnboardingWillChange(bool newValue);
    void requestedSettingsTabWillChange(std::optional<SettingsTab> newValue);
    void outputDeviceWillChange(std::optional<AudioOutputDevice> newValue);
    // After an assignment has been stored (and handed to the store): the model reads the new value.
    void changed(AppSettings::Setting setting);
    // saveProblem() turned up, changed or went away.
    void saveProblemChanged();

private:
    void load();
    // Announces (the object, then the property with the new value) and stores; the caller
    // persists.
    template <typename T>
    void assign(T& field, T value, void (AppSettings::*willChange)(T));
    bool storedBool(const QString& key, bool fallback) const;
    std::optional<QString> storedString(const QString& key) const;

    SettingsStore& store_;
    bool isEnabled_ = true;
    SoundProfileID selectedProfile_ = SoundProfileID::default_;
    QString selectedSoundPack_;
    bool launchAtLogin_ = false;
    double outputVolume_ = 1.0;
    bool enableSpatialAudio_ = true;
    bool enableSound_ = true;
    bool enableVisualizer_ = false;
    VisualizerPosition visualizerPosition_ = VisualizerPosition::bottomCenter;
    VisualizerTheme visualizerTheme_ = VisualizerTheme::arctic;
    bool hasCompletedPermissionOnboarding_ = false;
    std::optional<SettingsTab> requestedSettingsTab_;
    std::optional<AudioOutputDevice> outputDevice_;
    std::function<void()> openRequester_;
};
