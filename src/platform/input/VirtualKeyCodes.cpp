#include "platform/input/VirtualKeyCodes.h"

#include "Core/VirtualKeyCode.h"

#include <linux/input-event-codes.h>

#include <array>

namespace VirtualKeyCodes {
namespace {

namespace vk = VirtualKeyCode;

struct Pair {
    std::uint16_t kernel;
    std::uint16_t virtualKey;
};

// Position for position: the ISO key beside the left Shift is the ISO section key, Insert sits
// where the Help key is, Num Lock where the keypad's Clear is.
constexpr Pair pairs[] = {
    {KEY_A, vk::a},
    {KEY_B, vk::b},
    {KEY_C, vk::c},
    {KEY_D, vk::d},
    {KEY_E, vk::e},
    {KEY_F, vk::f},
    {KEY_G, vk::g},
    {KEY_H, vk::h},
    {KEY_I, vk::i},
    {KEY_J, vk::j},
    {KEY_K, vk::k},
    {KEY_L, vk::l},
    {KEY_M, vk::m},
    {KEY_N, vk::n},
    {KEY_O, vk::o},
    {KEY_P, vk::p},
    {KEY_Q, vk::q},
    {KEY_R, vk::r},
    {KEY_S, vk::s},
    {KEY_T, vk::t},
    {KEY_U, vk::u},
    {KEY_V, vk::v},
    {KEY_W, vk::w},
    {KEY_X, vk::x},
    {KEY_Y, vk::y},
    {KEY_Z, vk::z},

    {KEY_1, vk::one},
    {KEY_2, vk::two},
    {KEY_3, vk::three},
    {KEY_4, vk::four},
    {KEY_5, vk::five},
    {KEY_6, vk::six},
    {KEY_7, vk::seven},
    {KEY_8, vk::eight},
    {KEY_9, vk::nine},
    {KEY_0, vk::zero},

    {KEY_MINUS, vk::minus},
    {KEY_EQUAL, vk::equal},
    {KEY_LEFTBRACE, vk::leftBracket},
    {KEY_RIGHTBRACE, vk::rightBracket},
    {KEY_BACKSLASH, vk::backslash},
    {KEY_SEMICOLON, vk::semicolon},
    {KEY_APOSTROPHE, vk::quote},
    {KEY_GRAVE, vk::grave},
    {KEY_COMMA, vk::comma},
    {KEY_DOT, vk::period},
    {KEY_SLASH, vk::slash},
    {KEY_102ND, vk::isoSection},

    {KEY_SPACE, vk::space},
    {KEY_ENTER, vk::returnKey},
    {KEY_TAB, vk::tab},
    {KEY_BACKSPACE, vk::deleteKey},
    {KEY_ESC, vk::escape},

    {KEY_LEFTSHIFT, vk::shift},
    {KEY_RIGHTSHIFT, vk::rightShift},
    {KEY_LEFTCTRL, vk::control},
    {KEY_RIGHTCTRL, vk::rightControl},
    {KEY_LEFTALT, vk::option},
    {KEY_RIGHTALT, vk::rightOption},
    {KEY_LEFTMETA, vk::command},
    {KEY_RIGHTMETA, vk::rightCommand},
    {KEY_CAPSLOCK, vk::capsLock},
    {KEY_FN, vk::function},

    {KEY_F1, vk::f1},
    {KEY_F2, vk::f2},
    {KEY_F3, vk::f3},
    {KEY_F4, vk::f4},
    {KEY_F5, vk::f5},
    {KEY_F6, vk::f6},
    {KEY_F7, vk::f7},
    {KEY_F8, vk::f8},
    {KEY_F9, vk::f9},
    {KEY_F10, vk::f10},
    {KEY_F11, vk::f11},
    {KEY_F12, vk::f12},
    {KEY_F13, vk::f13},
    {KEY_F14, vk::f14},
    {KEY_F15, vk::f15},
    {KEY_F16, vk::f16},
    {KEY_F17, vk::f17},
    {KEY_F18, vk::f18},
    {KEY_F19, vk::f19},
    {KEY_F20, vk::f20},

    {KEY_LEFT, vk::leftArrow},
    {KEY_RIGHT, vk::rightArrow},
    {KEY_DOWN, vk::downArrow},
    {KEY_UP, vk::upArrow},

    {KEY_INSERT, vk::help},
    {KEY_HOME, vk::home},
    {KEY_END, vk::end},
    {KEY_PAGEUP, vk::pageUp},
    {KEY_PAGEDOWN, vk::pageDown},
    {KEY_DELETE, vk::forwardDelete},

    {KEY_KP0, vk::keypad0},
    {KEY_KP1, vk::keypad1},
    {KEY_KP2, vk::keypad2},
    {KEY_KP3, vk::keypad3},
    {KEY_KP4, vk::keypad4},
    {KEY_KP5, vk::keypad5},
    {KEY_KP6, vk::keypad6},
    {KEY_KP7, vk::keypad7},
    {KEY_KP8, vk::keypad8},
    {KEY_KP9, vk::keypad9},
    {KEY_KPDOT, vk::keypadDecimal},
    {KEY_KPASTERISK, vk::keypadMultiply},
    {KEY_KPPLUS, vk::keypadPlus},
    {KEY_KPMINUS, vk::keypadMinus},
    {KEY_KPSLASH, vk::keypadDivide},
    {KEY_KPENTER, vk::keypadEnter},
    {KEY_KPEQUAL, vk::keypadEquals},
    {KEY_KPCOMMA, vk::keypadComma},
    {KEY_NUMLOCK, vk::keypadClear},
};

constexpr std::uint16_t none = 0xFFFF;
constexpr std::size_t tableSize = KEY_FN + 1;

// A flat array indexed by the kernel code: the key path does one bounds check and one load.
constexpr std::array<std::uint16_t, tableSize> makeTable() {
    std::array<std::uint16_t, tableSize> table{};
    for (auto& entry : table) {
        entry = none;
    }
    for (const auto& pair : pairs) {
        table[pair.kernel] = pair.virtualKey;
    }
    return table;
}

constexpr auto table = makeTable();

constexpr std::array<std::uint16_t, vk::tableSize> makeInverse() {
    std::array<std::uint16_t, vk::tableSize> inverse{};
    for (auto& entry : inverse) {
        entry = none;
    }
    for (const auto& pair : pairs) {
        inverse[pair.virtualKey] = pair.kernel;
    }
    return inverse;
}

constexpr auto inverse = makeInverse();

} // namespace

std::optional<std::uint16_t> fromLinuxKeyCode(std::uint16_t linuxKeyCode) {
    if (linuxKeyCode >= table.size() || table[linuxKeyCode] == none) {
        return std::nullopt;
    }
    return table[linuxKeyCode];
}

bool isModifier(std::uint16_t virtualKeyCode) {
    return VirtualKeyCode::isModifier(virtualKeyCode);
}

std::optional<std::uint16_t> toLinuxKeyCode(std::uint16_t virtualKeyCode) {
    if (virtualKeyCode >= inverse.size() || inverse[virtualKeyCode] == none) {
        return std::nullopt;
    }
    return inverse[virtualKeyCode];
}

} // namespace VirtualKeyCodes
