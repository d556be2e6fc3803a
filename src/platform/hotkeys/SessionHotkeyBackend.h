#pragma once

#include "platform/hotkeys/HotkeyBackend.h"

#include <memory>

// The hot key service of the running session: X11 grabs in an X11 session, else a listen-only
// watcher on the keyboard devices that recognises the combinations itself.
namespace SessionHotkeyBackend {

std::unique_ptr<HotkeyBackend> create();

} // namespace SessionHotkeyBackend
