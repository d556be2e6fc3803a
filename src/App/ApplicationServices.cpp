#include "App/ApplicationServices.h"

#include "App/GlobalHotkeyManager.h"
#include "App/KeyEventRouter.h"
#include "App/SettingsServiceCoordinator.h"
#include "Core/AppSettings.h"
#include "Core/NotificationCenter.h"
#include "Input/KeyboardEventMonitor.h"
#include "Permissions/GrantConfirmationDialog.h"
#include "Permissions/PermissionManager.h"
#include "Sound/SoundEngine.h"
#include "Sound/SoundPackLibrary.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "platform/audio/PulseAudioOutputDevices.h"
#include "platform/hotkeys/SessionHotkeyBackend.h"
#include "platform/paths/ResourceDirectory.h"
#include "platform/permissions/SystemInputAccess.h"
#include "platform/screens/QtScreenEnvironment.h"
#include "platform/session/LoginSessionWatch.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// Whether the services exist (from the start of their construction to the end of their
// destruction), the finished services once they are complete, and the thread they belong to.
std::atomic<bool> servicesExist{false};
std::atomic<ApplicationServices*> liveServices{nullptr};
std::thread::id servicesThread;

// exit() while the services exist, without the usual teardown: Xlib and Qt end the process this
// way when the display goes (the end of a session, or a display lost during start-up), sometimes
// from two threads at once. The other exit handlers would then run beside threads that still mix
// sound and post key records, and the audio library's cleanup beside its own mixer thread:
// crashes. So the process ends here, after writing a pending settings change when that is safe
// (complete services, on their own thread); the system takes back everything else.
void endAtExit() {
    if (!servicesExist.exchange(false)) {
        return;
    }
    ApplicationServices* services = liveServices.exchange(nullptr);
    if (services != nullptr && std::this_thread::get_id() == servicesThread) {
        services->flushSettings();
    }
    std::_Exit(1);
}

// Exit handlers run last-registered first: registered again once the audio library has opened its
// device, the hook runs before that library's cleanup.
void registerExitHook() {
    std::atexit(endAtExit);
}

} // namespace

ApplicationServices::ExitHookArming::ExitHookArming() {
    servicesExist.store(true);
    registerExitHook();
}

ApplicationServices::ExitHookArming::~ExitHookArming() {
    servicesExist.store(false);
}

ApplicationServices::Locations ApplicationServices::Locations::standard() {
    return Locations{SettingsStore::defaultFilePath(), ResourceDirectory::path(),
                     SoundPackLibrary::standardFolder()};
}

ApplicationServices::ApplicationServices(const Locations& locations)
    : notifications_(std::make_unique<NotificationCenter>()),
      settingsStore_(std::make_unique<SettingsStore>(locations.settingsFile)),
      settings_(std::make_unique<AppSettings>(*settingsStore_)),
      loginSession_(std::make_unique<LoginSessionWatch>()),
      inputAccess_(std::make_unique<SystemInputAccess>()),
      activations_(std::make_unique<ApplicationActivationMonitor>()),
      permissions_(std::make_unique<PermissionManager>(*inputAccess_, *activations_)),
      screens_(std::make_unique<QtScreenEnvironment>()),
      visualizer_(std::make_unique<TypingVisualizer>(*screens_)),
      soundEngine_(SoundEngine::makeSystemDefault(locations.resourceFolder)),
      outputDevices_(std::make_unique<PulseAudioOutputDevices>()),
      soundPacks_(std::make_unique<SoundPackLibrary>(locations.soundPacksFolder)),
      keyRouter_(std::make_unique<KeyEventRouter>(*soundEngine_, *visualizer_)),
      keyMonitor_(std::make_unique<KeyboardEventMonitor>(*keyRouter_)),
      coordinator_(std::make_unique<SettingsServiceCoordinator>(
          *settings_, *permissions_, *soundEngine_, *soundPacks_, *keyMonitor_, *visualizer_)),
      hotkeys_(std::make_unique<GlobalHotkeyManager>(SessionHotkeyBackend::create(), *settings_,
                                                     &*soundPacks_)) {
    registerExitHook();
    loginSession_->start();
    permissions_->setGrantConfirmation(
        [](const QString& whatIsInstalled,
           const std::optional<PermissionManager::GrantProblem>& problem) {
            return GrantConfirmationDialog::confirm(whatIsInstalled, problem);
        });
    servicesThread = std::this_thread::get_id();
    liveServices.store(this);
}

ApplicationServices::~ApplicationServices() {
    liveServices.store(nullptr);
    hotkeys_->unregister();
    // The members go in reverse order of construction; the monitor's thread has ended before
    // the engine closes its device.
    flushSettings();
}

void ApplicationServices::flushSettings() {
    settingsStore_->flush();
}
