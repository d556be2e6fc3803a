#include "platform/input/PcScanCodes.h"

#include "platform/input/VirtualKeyCodes.h"

#include <linux/input-event-codes.h>

namespace PcScanCodes {
namespace {

// Up to F12 a set-1 code without prefix is the kernel's key code; above it the two part ways.
constexpr std::uint32_t lastPlainCode = KEY_F12;

// The prefixed codes that stand for keys of their own.
std::optional<std::uint16_t> extendedToLinux(std::uint32_t code) {
    switch (code) {
    case 0x1C:
        return KEY_KPENTER;
    case 0x1D:
        return KEY_RIGHTCTRL;
    case 0x35:
        return KEY_KPSLASH;
    case 0x38:
        return KEY_RIGHTALT;
    case 0x47:
        return KEY_HOME;
    case 0x48:
        return KEY_UP;
    case 0x49:
        return KEY_PAGEUP;
    case 0x4B:
        return KEY_LEFT;
    case 0x4D:
        return KEY_RIGHT;
    case 0x4F:
        return KEY_END;
    case 0x50:
        return KEY_DOWN;
    case 0x51:
        return KEY_PAGEDOWN;
    case 0x52:
        return KEY_INSERT;
    case 0x53:
        return KEY_DELETE;
    case 0x5B:
        return KEY_LEFTMETA;
    case 0x5C:
        return KEY_RIGHTMETA;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::uint16_t> toVirtualKeyCode(std::uint32_t scanCode) {
    std::optional<std::uint16_t> kernelCode;
    if (scanCode >= 1 && scanCode <= lastPlainCode) {
        kernelCode = static_cast<std::uint16_t>(scanCode);
    } else if ((scanCode & 0xFF00u) == 0xE000u || (scanCode & 0xFF00u) == 0x0E00u) {
        if (scanCode <= 0xFFFFu) {
            kernelCode = extendedToLinux(scanCode & 0xFFu);
        }
    }
    if (!kernelCode) {
        return std::nullopt;
    }
    return VirtualKeyCodes::fromLinuxKeyCode(*kernelCode);
}

} // namespace PcScanCodes
