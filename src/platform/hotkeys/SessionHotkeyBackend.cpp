#include "platform/hotkeys/SessionHotkeyBackend.h"

#include "platform/hotkeys/X11HotkeyBackend.h"

namespace SessionHotkeyBackend {

std::unique_ptr<HotkeyBackend> create() {
    return std::make_unique<X11HotkeyBackend>();
}

} // namespace SessionHotkeyBackend
