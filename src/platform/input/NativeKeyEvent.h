#pragma once

#include <cstdint>
#include <optional>

// What Qt's key events carry from the X server (the xcb platform, also under XWayland): the X
// keycode as native scan code, the X modifier state before the event as native modifiers.
namespace NativeKeyEvent {

// The virtual key code of an event's X keycode (the kernel key code plus 8), or nothing for keys
// without one and for events that carry no keycode.
std::optional<std::uint16_t> virtualKeyCode(std::uint32_t nativeScanCode);

// Whether Caps Lock was locked when the key went down or up.
bool capsLockWasOn(std::uint32_t nativeModifiers);

} // namespace NativeKeyEvent
