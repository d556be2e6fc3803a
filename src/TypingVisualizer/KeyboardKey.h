#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One key of the drawn keyboard: the code it lights for and its width in key units.
struct KeyboardKey {
    std::string id;
    std::optional<std::uint16_t> keyCode;
    double widthUnits = 1.0;

    // A key whose id is "key-" and the decimal code.
    static KeyboardKey key(std::uint16_t keyCode, double width = 1.0) {
        return KeyboardKey{"key-" + std::to_string(keyCode), keyCode, width};
    }
};
