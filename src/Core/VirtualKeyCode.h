#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The program's one numbering of keys, by position on the keyboard (the virtual key codes of the
// platform the program grew up on). Every key source translates into it, and every per-key table
// (sound category and place, the drawn keyboard, key labels, hot keys) is written with these
// names. Codes are below `tableSize`, so tables indexed by code are small flat arrays.
namespace VirtualKeyCode {

inline constexpr std::size_t tableSize = 128;

inline constexpr std::uint16_t a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9;
inline constexpr std::uint16_t isoSection = 10, b = 11, q = 12, w = 13, e = 14, r = 15, y = 16;
inline constexpr std::uint16_t t = 17, one = 18, two = 19, three = 20, four = 21, six = 22;
inline constexpr std::uint16_t five = 23, equal = 24, nine = 25, seven = 26, minus = 27;
inline constexpr std::uint16_t eight = 28, zero = 29, rightBracket = 30, o = 31, u = 32;
inline constexpr std::uint16_t leftBracket = 33, i = 34, p = 35, returnKey = 36, l = 37, j = 38;
inline constexpr std::uint16_t quote = 39, k = 40, semicolon = 41, backslash = 42, comma = 43;
inline constexpr std::uint16_t slash = 44, n = 45, m = 46, period = 47, tab = 48, space = 49;
inline constexpr std::uint16_t grave = 50, deleteKey = 51, escape = 53;
inline constexpr std::uint16_t rightCommand = 54, command = 55, shift = 56, capsLock = 57;
inline constexpr std::uint16_t option = 58, control = 59, rightShift = 60, rightOption = 61;
inline constexpr std::uint16_t rightControl = 62, function = 63;
inline constexpr std::uint16_t f17 = 64, keypadDecimal = 65, keypadMultiply = 67, keypadPlus = 69;
inline constexpr std::uint16_t keypadClear = 71, keypadDivide = 75, keypadEnter = 76;
inline constexpr std::uint16_t keypadMinus = 78, f18 = 79, f19 = 80, keypadEquals = 81;
inline constexpr std::uint16_t keypad0 = 82, keypad1 = 83, keypad2 = 84, keypad3 = 85;
inline constexpr std::uint16_t keypad4 = 86, keypad5 = 87, keypad6 = 88, keypad7 = 89, f20 = 90;
inline constexpr std::uint16_t keypad8 = 91, keypad9 = 92, keypadComma = 95;
inline constexpr std::uint16_t f5 = 96, f6 = 97, f7 = 98, f3 = 99, f8 = 100, f9 = 101, f11 = 103;
inline constexpr std::uint16_t f13 = 105, f16 = 106, f14 = 107, f10 = 109, f12 = 111, f15 = 113;
inline constexpr std::uint16_t help = 114, home = 115, pageUp = 116, forwardDelete = 117;
inline constexpr std::uint16_t f4 = 118, end = 119, f2 = 120, pageDown = 121, f1 = 122;
inline constexpr std::uint16_t leftArrow = 123, rightArrow = 124, downArrow = 125, upArrow = 126;

// The modifier keys: both sides of Shift, Control, Option (Alt) and Command (Super), Caps Lock
// and Fn. Pressed alone they reach no consumer; the sources report them as modifier changes.
inline constexpr std::array<std::uint16_t, 10> modifiers = {
    rightCommand, command,    shift,       capsLock,     option,
    control,      rightShift, rightOption, rightControl, function};

namespace detail {
inline constexpr auto modifierFlags = [] {
    std::array<bool, tableSize> flags{};
    for (const auto modifier : modifiers) {
        flags[modifier] = true;
    }
    return flags;
}();
} // namespace detail

// One bounds check and one load: this runs for every key event.
constexpr bool isModifier(std::uint16_t keyCode) {
    return keyCode < tableSize && detail::modifierFlags[keyCode];
}

} // namespace VirtualKeyCode
