#include "UsKeyboard.h"

namespace UsKeyboard {

std::optional<std::uint16_t> keyCode(char character) {
    struct Key {
        char character;
        std::uint16_t code;
    };
    static constexpr Key keys[] = {
        {'a', 0},  {'s', 1},   {'d', 2},  {'f', 3},   {'h', 4},  {'g', 5},  {'z', 6},   {'x', 7},
        {'c', 8},  {'v', 9},   {'b', 11}, {'q', 12},  {'w', 13}, {'e', 14}, {'r', 15},  {'y', 16},
        {'t', 17}, {'1', 18},  {'2', 19}, {'3', 20},  {'4', 21}, {'6', 22}, {'5', 23},  {'=', 24},
        {'9', 25}, {'7', 26},  {'-', 27}, {'8', 28},  {'0', 29}, {']', 30}, {'o', 31},  {'u', 32},
        {'[', 33}, {'i', 34},  {'p', 35}, {'\n', 36}, {'l', 37}, {'j', 38}, {'\'', 39}, {'k', 40},
        {';', 41}, {'\\', 42}, {',', 43}, {'/', 44},  {'n', 45}, {'m', 46}, {'.', 47},  {'\t', 48},
        {' ', 49}, {'`', 50},
    };
    if (character >= 'A' && character <= 'Z') {
        character = static_cast<char>(character - 'A' + 'a');
    }
    for (const auto& key : keys) {
        if (key.character == character) {
            return key.code;
        }
    }
    return std::nullopt;
}

} // namespace UsKeyboard
