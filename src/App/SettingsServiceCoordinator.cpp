#include "App/SettingsServiceCoordinator.h"

#include "Core/AppSettings.h"
#include "Core/SharedInstance.h"
#include "Input/KeyboardEventMonitor.h"
#include "Permissions/PermissionManager.h"
#include "Sound/SoundEngine.h"
#include "Sound/SoundPackLibrary.h"
#include "TypingVisualizer/TypingVisualizer.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The engine's name for the output: the sound server's stable name, empty for its default.
std::string outputDeviceName(const std::optional<AudioOutputDevice>& device) {
    return device ? device->name.toStdString() : std::string();
}

} // namespace

SettingsServiceCoordinator& SettingsServiceCoordinator::shared() {
    return SharedInstance<SettingsServiceCoordinator>::get();
}

SettingsServiceCoordinator::SettingsServiceCoordinator(
    AppSettings& settings, PermissionManager& permissions, SoundEngine& soundEngine,
    SoundPackLibrary& soundPacks, KeyboardEventMonitor& monitor, TypingVisualizer& visualizer,
    QObject* parent)
    : QObject(parent), settings_(settings), permissions_(permissions), soundEngine_(soundEngine),
      soundPacks_(soundPacks), monitor_(monitor), visualizer_(visualizer) {
    bindSettings();
}

void SettingsServiceCoordinator::start() {
    permissions_.refreshAccessStatus();
    syncAll();
}

template <typename Task>
void SettingsServiceCoordinator::post(Task task) {
    // Bound to `this`: a task posted by a coordinator that is gone by then does
    // not run.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void SettingsServiceCoordinator::bindSettings() {
    // The model announces before it stores; reactions that read the model's state
    // run in a posted task, after the assignment has completed. The others use
    // the delivered value.
    connect(&settings_, &AppSettings::isEnabledWillChange, this, [this](bool) {
        post([this] {
            syncSound();
            syncKeyboardMonitor();
            syncVisualizer();
        });
    });
    connect(&settings_, &AppSettings::enableSoundWillChange, this, [this](bool) {
        post([this] {
            syncSound();
            syncKeyboardMonitor();
        });
    });
    // Choosing a profile has ended a pack's choice before it is announced.
    connect(&settings_, &AppSettings::selectedProfileWillChange, this,
            [this](SoundProfileID profile) {
                reloadProfile(profile);
                soundEngine_.playPreview();
            });
    connect(&settings_, &AppSettings::selectedSoundPackWillChange, this, [this](const QString& id) {
        if (const SoundPack* pack = soundPacks_.find(id)) {
            loadSoundPack(id, pack->folder);
            soundEngine_.playPreview();
        } else {
            // Back to the built-in profile (a pack removed, or one that is not there).
            reloadProfile(settings_.selectedProfile());
        }
    });
    // A pack that went away (or came back) while chosen: play what should play now.
    connect(&soundPacks_, &SoundPackLibrary::packsChanged, this, [this] {
        const QString& chosen = settings_.selectedSoundPack();
        const QString playing = soundPacks_.find(chosen) != nullptr ? chosen : QString();
        if (playing != loadedPack_) {
            syncSoundSource(false);
        }
    });
    connect(&settings_, &AppSettings::outputVolumeWillChange, this,
            [this](double volume) { soundEngine_.setOutputVolume(static_cast<float>(volume)); });
    connect(&settings_, &AppSettings::enableSpatialAudioWillChange, this, [this](bool enabled) {
        soundEngine_.setSpatialAudioEnabled(enabled);
        soundEngine_.playPreview();
    });
    connect(&settings_, &AppSettings::outputDeviceWillChange, this,
            [this](const std::optional<AudioOutputDevice>& device) {
                soundEngine_.setOutputDevice(outputDeviceName(device));
            });
    connect(&settings_, &AppSettings::enableVisualizerWillChange, this, [this](bool) {
        post([this] {
            syncVisualizer();
            syncKeyboardMonitor();
        });
    });
    connect(&settings_, &AppSettings::visualizerPositionWillChange, this,
            [this](VisualizerPosition position) {
                if (settings_.enableVisualizer()) {
                    visualizer_.updatePosition(position);
                }
            });
    connect(&settings_, &AppSettings::visualizerThemeWillChange, this,
            [this](VisualizerTheme theme) {
                if (settings_.enableVisualizer()) {
                    visualizer_.updateTheme(theme);
                }
            });
    // The access is announced on every refresh (the tray menu asks for one each time it opens):
    // only a change brings the services in line again. An unchanged one only restarts a monitor
    // whose source could not be opened, which costs nothing when it runs.
    connect(&permissions_, &PermissionManager::hasInputMonitoringAccessWillChange, this,
            [this](bool newValue) {
                const bool changed = newValue != permissions_.hasInputMonitoringAccess();
                post([this, changed] {
                    if (changed) {
                        syncAll(true);
                    } else {
                        syncKeyboardMonitor();
                    }
                });
            });
}

bool SettingsServiceCoordinator::monitorShouldListen() const {
    return settings_.isEnabled() && permissions_.hasInputMonitoringAccess() &&
           (settings_.enableSound() || settings_.enableVisualizer());
}

bool SettingsServiceCoordinator::soundShouldPlay() const {
    return settings_.isEnabled() && settings_.enableSound() &&
           permissions_.hasInputMonitoringAccess();
}

bool SettingsServiceCoordinator::visualizerShouldShow() const {
    return settings_.isEnabled() && settings_.enableVisualizer() &&
           permissions_.hasInputMonitoringAccess();
}

void SettingsServiceCoordinator::syncAll(bool accessChanged) {
    syncSound();
    soundEngine_.setOutputVolume(static_cast<float>(settings_.outputVolume()));
    soundEngine_.setSpatialAudioEnabled(settings_.enableSpatialAudio());
    soundEngine_.setOutputDevice(outputDeviceName(settings_.outputDevice()));
    // A reload starts the loading over; asked again for the sounds that are loading or in, the
    // engine would make the first keys wait for nothing.
    syncSoundSource(false, accessChanged);
    syncKeyboardMonitor();
    syncVisualizer();
}

void SettingsServiceCoordinator::reloadProfile(SoundProfileID profile) {
    loadedPack_.clear();
    requestedProfile_ = profile;
    ++profileReloads_;
    soundEngine_.reloadProfile(profile);
}

void SettingsServiceCoordinator::syncSound() {
    soundEngine_.setPlaybackEnabled(soundShouldPlay());
}

void SettingsServiceCoordinator::syncSoundSource(bool preview, bool evenIfUnchanged) {
    const SoundPack* pack = soundPacks_.find(settings_.selectedSoundPack());
    if (!evenIfUnchanged && requestedProfile_ == settings_.selectedProfile() &&
        loadedPack_ == (pack != nullptr ? pack->id : QString())) {
        return;
    }
    if (pack != nullptr) {
        loadSoundPack(pack->id, pack->folder);
    } else {
        reloadProfile(settings_.selectedProfile());
    }
    if (preview) {
        soundEngine_.playPreview();
    }
}

void SettingsServiceCoordinator::loadSoundPack(const QString& id,
                                               const std::filesystem::path& folder) {
    loadedPack_ = id;
    // The profile plays while the pack cannot.
    requestedProfile_ = settings_.selectedProfile();
    ++profileReloads_;
    soundPacks_.setPlayFailure(id, QString());
    // Heard on the engine's loader thread; the application object outlives it, the coordinator
    // may not.
    QPointer<SettingsServiceCoordinator> coordinator(this);
    soundEngine_.reloadSoundPack(
        folder, settings_.selectedProfile(), [coordinator, id](const QString& message) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [coordinator, id, message] {
                    if (coordinator != nullptr) {
                        coordinator->soundPacks_.setPlayFailure(id, message);
                    }
                },
                Qt::QueuedConnection);
        });
}

void SettingsServiceCoordinator::syncKeyboardMonitor() {
    const bool listen = monitorShouldListen();
    monitor_.setMonitoringActive(listen);
    // Key records wake the main thread: only while the overlay shows them.
    monitor_.setDeliversKeyRecords(visualizerShouldShow());
    if (listen) {
        monitor_.start();
    } else {
        monitor_.stop();
    }
}

void SettingsServiceCoordinator::syncVisualizer() {
    visualizer_.setActive(visualizerShouldShow(), settings_.visualizerPosition(),
                          settings_.visualizerTheme());
}
