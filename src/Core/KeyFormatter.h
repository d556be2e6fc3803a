#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The label printed on a key of the drawn keyboard: always the unshifted US label, whatever the
// system's layout or the modifier state. Super, Alt and Control carry their names ("super",
// "alt", "ctrl"); every other key one character.
namespace KeyFormatter {

// UTF-8, or none for a key drawn blank.
std::optional<std::string_view> visualizerLabel(std::uint16_t keyCode);

} // namespace KeyFormatter
