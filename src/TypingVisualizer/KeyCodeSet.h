#pragma once

#include <cstdint>
#include <set>

// Virtual key codes, as lit on the drawn keyboard.
using KeyCodeSet = std::set<std::uint16_t>;
