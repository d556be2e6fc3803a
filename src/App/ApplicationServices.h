#pragma once

#include "Core/SharedInstance.h"

#include <QString>

#include <filesystem>
#include <memory>

class AppSettings;
class ApplicationActivationMonitor;
class AudioOutputDevices;
class GlobalHotkeyManager;
class InputAccess;
class KeyEventRouter;
class KeyboardEventMonitor;
class LoginSessionWatch;
class NotificationCenter;
class PermissionManager;
class ScreenEnvironment;
class SettingsServiceCoordinator;
class SettingsStore;
class SoundEngine;
class SoundPackLibrary;
class TypingVisualizer;

// Every service of the running program, built in one visible order, each handed its
// collaborators, and registered as the instance its `shared()` accessor returns. main() owns it
// and destroys it before the application object.
//
// It is torn down in the order that lets nothing run into a service that is gone: the hot keys
// and the coordinator first (nothing restarts a service after that), then the key monitor (its
// thread has ended when it is gone), then the sound engine (voices, context and device closed),
// then the overlay, the permission state and the settings, whose last change is written.
class ApplicationServices {
public:
    struct Locations {
        QString settingsFile;
        std::filesystem::path resourceFolder;
        std::filesystem::path soundPacksFolder;

        // Where the installed program keeps them.
        static Locations standard();
    };

    // Create on the main thread, after the application object.
    explicit ApplicationServices(const Locations& locations = Locations::standard());
    ~ApplicationServices();
    ApplicationServices(const ApplicationServices&) = delete;
    ApplicationServices& operator=(const ApplicationServices&) = delete;

    NotificationCenter& notifications() { return *notifications_; }
    AppSettings& settings() { return *settings_; }
    PermissionManager& permissions() { return *permissions_; }
    TypingVisualizer& visualizer() { return *visualizer_; }
    SoundEngine& soundEngine() { return *soundEngine_; }
    AudioOutputDevices& outputDevices() { return *outputDevices_; }
    SoundPackLibrary& soundPacks() { return *soundPacks_; }
    KeyboardEventMonitor& keyMonitor() { return *keyMonitor_; }
    SettingsServiceCoordinator& coordinator() { return *coordinator_; }
    GlobalHotkeyManager& hotkeys() { return *hotkeys_; }

    // Writes a pending settings change now (the end of the program, a signal to end).
    void flushSettings();

private:
    // A service owned here and registered as its type's shared instance while it exists.
    template <typename T>
    class Registered {
    public:
        explicit Registered(std::unique_ptr<T> instance)
            : instance_(std::move(instance)), registration_(*instance_) {}
        T& operator*() const { return *instance_; }
        T* operator->() const { return instance_.get(); }

    private:
        std::unique_ptr<T> instance_;
        // Declared last, so the registration ends before the instance goes.
        typename SharedInstance<T>::Registration registration_;
    };

    // Arms the process's exit hook for the services' whole life, their construction included.
    struct ExitHookArming {
        ExitHookArming();
        ~ExitHookArming();
        ExitHookArming(const ExitHookArming&) = delete;
        ExitHookArming& operator=(const ExitHookArming&) = delete;
    };

    // In the order of construction; destroyed in reverse, as described above.
    ExitHookArming exitHookArming_;
    Registered<NotificationCenter> notifications_;
    std::unique_ptr<SettingsStore> settingsStore_;
    Registered<AppSettings> settings_;
    // Keyboards are let go while another account has the seat.
    std::unique_ptr<LoginSessionWatch> loginSession_;
    std::unique_ptr<InputAccess> inputAccess_;
    std::unique_ptr<ApplicationActivationMonitor> activations_;
    Registered<PermissionManager> permissions_;
    std::unique_ptr<ScreenEnvironment> screens_;
    Registered<TypingVisualizer> visualizer_;
    Registered<SoundEngine> soundEngine_;
    // The sound server's outputs, for the settings window; connected only while it shows them.
    Registered<AudioOutputDevices> outputDevices_;
    Registered<SoundPackLibrary> soundPacks_;
    std::unique_ptr<KeyEventRouter> keyRouter_;
    Registered<KeyboardEventMonitor> keyMonitor_;
    Registered<SettingsServiceCoordinator> coordinator_;
    Registered<GlobalHotkeyManager> hotkeys_;
};
