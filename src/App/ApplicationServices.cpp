#include "App/ApplicationServices.h"

#include "App/GlobalHotkeyManager.h"
#include "App/KeyEventRouter.h"
#include "App/SettingsServiceCoordinator.h"
#include "Core/AppSettings.h"
#include "Core/NotificationCenter.h"
#include "Input/KeyboardEventMonitor.h"
#include "Permissions/PermissionManager.h"
#include "Sound/SoundEngine.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "platform/hotkeys/SessionHotkeyBackend.h"
#include "platform/paths/ResourceDirectory.h"
#include "platform/permissions/SystemInputAccess.h"
#include "platform/screens/QtScreenEnvironment.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"

ApplicationServices::Locations ApplicationServices::Locations::standard() {
    return Locations{SettingsStore::defaultFilePath(), ResourceDirectory::path()};
}

ApplicationServices::ApplicationServices(const Locations& locations)
    : notifications_(std::make_unique<NotificationCenter>()),
      settingsStore_(std::make_unique<SettingsStore>(locations.settingsFile)),
      settings_(std::make_unique<AppSettings>(*settingsStore_)),
      inputAccess_(std::make_unique<SystemInputAccess>()),
      activations_(std::make_unique<ApplicationActivationMonitor>()),
      permissions_(std::make_unique<PermissionManager>(*inputAccess_, *activations_)),
      screens_(std::make_unique<QtScreenEnvironment>()),
      visualizer_(std::make_unique<TypingVisualizer>(*screens_)),
      soundEngine_(SoundEngine::makeSystemDefault(locations.resourceFolder)),
      keyRouter_(std::make_unique<KeyEventRouter>(*soundEngine_, *visualizer_)),
      keyMonitor_(std::make_unique<KeyboardEventMonitor>(*keyRouter_)),
      coordinator_(std::make_unique<SettingsServiceCoordinator>(
          *settings_, *permissions_, *soundEngine_, *keyMonitor_, *visualizer_)),
      hotkeys_(std::make_unique<GlobalHotkeyManager>(SessionHotkeyBackend::create(), *settings_)) {}

ApplicationServices::~ApplicationServices() {
    hotkeys_->unregister();
    // The members go in reverse order of construction; the monitor's thread has ended before
    // the engine closes its device.
    flushSettings();
}

void ApplicationServices::flushSettings() {
    settingsStore_->flush();
}
