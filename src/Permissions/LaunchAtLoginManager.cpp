#include "Permissions/LaunchAtLoginManager.h"

#include "platform/autostart/AutostartEntry.h"

namespace LaunchAtLoginManager {

bool isEnabled() {
    return AutostartEntry().isEnabled();
}

std::optional<QString> setEnabled(bool enabled) {
    AutostartEntry entry;
    return enabled ? entry.enable() : entry.disable();
}

} // namespace LaunchAtLoginManager
