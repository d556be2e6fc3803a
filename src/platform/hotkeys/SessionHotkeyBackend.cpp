#include "platform/hotkeys/SessionHotkeyBackend.h"

#include "platform/hotkeys/EvdevHotkeyBackend.h"
#include "platform/hotkeys/X11HotkeyBackend.h"
#include "platform/session/SessionPlatform.h"

namespace SessionHotkeyBackend {

std::unique_ptr<HotkeyBackend> create() {
    if (!SessionPlatform::isWayland(SessionPlatform::current())) {
        auto x11 = std::make_unique<X11HotkeyBackend>();
        if (x11->isConnected()) {
            return x11;
        }
    }
    // On Wayland, XWayland's grabs only see keys typed into X11 windows.
    return std::make_unique<EvdevHotkeyBackend>();
}

} // namespace SessionHotkeyBackend
