#include "platform/input/NativeKeyEvent.h"

#include "platform/input/VirtualKeyCodes.h"

namespace NativeKeyEvent {

namespace {
// X keycodes are the kernel's key codes moved up by 8; X's core protocol reserves 0...7.
constexpr std::uint32_t xKeycodeOffset = 8;
// LockMask of the X core protocol's modifier state.
constexpr std::uint32_t xLockMask = 1u << 1;
} // namespace

std::optional<std::uint16_t> virtualKeyCode(std::uint32_t nativeScanCode) {
    if (nativeScanCode < xKeycodeOffset || nativeScanCode > 0xffff) {
        return std::nullopt;
    }
    return VirtualKeyCodes::fromLinuxKeyCode(
        static_cast<std::uint16_t>(nativeScanCode - xKeycodeOffset));
}

bool capsLockWasOn(std::uint32_t nativeModifiers) {
    return (nativeModifiers & xLockMask) != 0;
}

} // namespace NativeKeyEvent
