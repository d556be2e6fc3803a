#pragma once

#include <cstdint>

// Which set of a profile's samples a key plays.
enum class KeyCategory : std::uint8_t { normal, space, enter, backspace, modifier };

inline constexpr int keyCategoryCount = 5;
