#include "Permissions/LaunchAtLoginManager.h"

#include "platform/autostart/AutostartEntry.h"

namespace LaunchAtLoginManager {

bool isEnabled() {
    AutostartEntry entry;
    if (!entry.isEnabled()) {
        return false;
    }
    // Written before launches at login were told apart: such a launch would open the settings
    // window on a desktop without a tray at every login.
    if (!entry.passesLaunchArgument()) {
        entry.enable();
    }
    return true;
}

std::optional<QString> setEnabled(bool enabled) {
    AutostartEntry entry;
    return enabled ? entry.enable() : entry.disable();
}

} // namespace LaunchAtLoginManager
