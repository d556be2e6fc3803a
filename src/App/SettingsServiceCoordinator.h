#pragma once

#include "Core/SoundProfileID.h"

#include <QObject>
#include <QString>

#include <filesystem>

#include <optional>

class AppSettings;
class KeyboardEventMonitor;
class PermissionManager;
class SoundEngine;
class SoundPackLibrary;
class TypingVisualizer;

// The one place where settings and input access turn into actions on the
// running services: it starts and stops the key monitor, switches key sounds,
// sets volume, spatial mode, output and profile (or the chosen sound pack, and
// the built-in profile when that pack is gone or cannot be played), and shows,
// moves and restyles the overlay. Nothing else starts or stops them. Main
// thread only.
//
//   monitor listens      = enabled and access and (sound or visualizer)
//   key sounds play      = enabled and sound and access
//   visualizer is shown  = enabled and visualizer and access
class SettingsServiceCoordinator : public QObject {
    Q_OBJECT

public:
    static SettingsServiceCoordinator& shared();

    // Subscribes to the settings and the access state; touches no service until
    // start(). Everything passed in must outlive the coordinator.
    SettingsServiceCoordinator(AppSettings& settings, PermissionManager& permissions,
                               SoundEngine& soundEngine, SoundPackLibrary& soundPacks,
                               KeyboardEventMonitor& monitor, TypingVisualizer& visualizer,
                               QObject* parent = nullptr);

    // Refreshes the access state, then brings every service in line with the
    // settings.
    void start();

    // How many times the coordinator asked the engine for a profile (for tests and diagnostics).
    int profileReloads() const { return profileReloads_; }

private:
    void bindSettings();
    // Runs `task` on the main thread after the current assignment has completed.
    template <typename Task>
    void post(Task task);

    bool monitorShouldListen() const;
    bool soundShouldPlay() const;
    bool visualizerShouldShow() const;

    // `accessChanged`: the access state differs from the one the services were last brought in
    // line with; a profile that is in already is then loaded again too.
    void syncAll(bool accessChanged = false);
    void reloadProfile(SoundProfileID profile);
    void syncSound();
    // Loads what should play: the chosen pack when it is there, else the built-in profile. Unless
    // `evenIfUnchanged`, what was asked of the engine last is not asked again.
    void syncSoundSource(bool preview, bool evenIfUnchanged = true);
    // Asks the engine for the pack; one that cannot be played is noted in the library (the
    // engine plays the built-in profile instead).
    void loadSoundPack(const QString& id, const std::filesystem::path& folder);
    void syncKeyboardMonitor();
    void syncVisualizer();

    AppSettings& settings_;
    PermissionManager& permissions_;
    SoundEngine& soundEngine_;
    SoundPackLibrary& soundPacks_;
    // The pack the engine was last asked to play; empty for the built-in profile.
    QString loadedPack_;
    KeyboardEventMonitor& monitor_;
    TypingVisualizer& visualizer_;
    // The profile last asked of the engine: bringing the services in line again does not reload it.
    std::optional<SoundProfileID> requestedProfile_;
    int profileReloads_ = 0;
};
