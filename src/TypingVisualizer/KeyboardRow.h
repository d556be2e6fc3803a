#pragma once

#include "TypingVisualizer/KeyboardKey.h"

#include <string>
#include <vector>

// One row of the drawn keyboard, left to right.
struct KeyboardRow {
    std::string id;
    double indentUnits = 0.0;
    std::vector<KeyboardKey> keys;
};
