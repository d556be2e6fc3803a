#pragma once

#include <cstdint>
#include <optional>

// PC keyboard scan codes (set 1), as sound packs made on other systems number their keys: the
// main block by its one-byte code, which is also the kernel's key code there (Escape 1, Q 16,
// Return 28, Space 57), and the keys behind the 0xE0 prefix (arrows, the navigation block, the
// right-hand modifiers, Super) as that code with the prefix in front, written either as
// 0xE000 + code (Up 57416) or as 0x0E00 + code (Right Control 3613, Left Super 3675).
namespace PcScanCodes {

// The program's virtual key code for a scan code, or nothing for codes without a key here.
std::optional<std::uint16_t> toVirtualKeyCode(std::uint32_t scanCode);

} // namespace PcScanCodes
