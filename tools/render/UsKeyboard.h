#pragma once

#include <cstdint>
#include <optional>

// Which key types a character on a US keyboard, as a virtual key code: letters (either case),
// digits, space, tab, newline (Return) and the unshifted punctuation.
namespace UsKeyboard {

std::optional<std::uint16_t> keyCode(char character);

} // namespace UsKeyboard
