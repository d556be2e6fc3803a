#pragma once

#include <QString>

#include <optional>

// Whether the desktop starts Tastolino at login. The desktop's autostart entry is the truth; the
// setting `launchAtLogin` mirrors it, and the settings window keeps the two in step. Main thread.
namespace LaunchAtLoginManager {

bool isEnabled();
// Registers (true) or removes (false) the login item; on failure, the system's description of
// what went wrong, to be shown to the user.
std::optional<QString> setEnabled(bool enabled);

} // namespace LaunchAtLoginManager
