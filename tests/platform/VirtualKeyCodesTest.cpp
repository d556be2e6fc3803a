#include "platform/input/VirtualKeyCodes.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <set>

namespace {

struct CodeCase {
    const char* key;
    std::uint16_t kernel;
    std::uint16_t virtualKey;
};

// A sample of every group of the table, each checked against the published numbering.
const CodeCase codeCases[] = {
    {"A", KEY_A, 0},
    {"S", KEY_S, 1},
    {"Z", KEY_Z, 6},
    {"Q", KEY_Q, 12},
    {"K", KEY_K, 40},
    {"M", KEY_M, 46},
    {"1", KEY_1, 18},
    {"5", KEY_5, 23},
    {"6", KEY_6, 22},
    {"0", KEY_0, 29},
    {"-", KEY_MINUS, 27},
    {"=", KEY_EQUAL, 24},
    {"[", KEY_LEFTBRACE, 33},
    {"]", KEY_RIGHTBRACE, 30},
    {"\\", KEY_BACKSLASH, 42},
    {";", KEY_SEMICOLON, 41},
    {"'", KEY_APOSTROPHE, 39},
    {"`", KEY_GRAVE, 50},
    {",", KEY_COMMA, 43},
    {".", KEY_DOT, 47},
    {"/", KEY_SLASH, 44},
    {"ISO key beside left Shift", KEY_102ND, 10},
    {"Space", KEY_SPACE, 49},
    {"Return", KEY_ENTER, 36},
    {"Tab", KEY_TAB, 48},
    {"Backspace", KEY_BACKSPACE, 51},
    {"Escape", KEY_ESC, 53},
    {"left Shift", KEY_LEFTSHIFT, 56},
    {"right Shift", KEY_RIGHTSHIFT, 60},
    {"left Control", KEY_LEFTCTRL, 59},
    {"right Control", KEY_RIGHTCTRL, 62},
    {"left Alt", KEY_LEFTALT, 58},
    {"right Alt", KEY_RIGHTALT, 61},
    {"left Super", KEY_LEFTMETA, 55},
    {"right Super", KEY_RIGHTMETA, 54},
    {"Caps Lock", KEY_CAPSLOCK, 57},
    {"Fn", KEY_FN, 63},
    {"F1", KEY_F1, 122},
    {"F2", KEY_F2, 120},
    {"F3", KEY_F3, 99},
    {"F4", KEY_F4, 118},
    {"F5", KEY_F5, 96},
    {"F10", KEY_F10, 109},
    {"F11", KEY_F11, 103},
    {"F12", KEY_F12, 111},
    {"F13", KEY_F13, 105},
    {"F16", KEY_F16, 106},
    {"F17", KEY_F17, 64},
    {"F20", KEY_F20, 90},
    {"Left", KEY_LEFT, 123},
    {"Right", KEY_RIGHT, 124},
    {"Down", KEY_DOWN, 125},
    {"Up", KEY_UP, 126},
    {"Insert", KEY_INSERT, 114},
    {"Home", KEY_HOME, 115},
    {"End", KEY_END, 119},
    {"Page Up", KEY_PAGEUP, 116},
    {"Page Down", KEY_PAGEDOWN, 121},
    {"Delete", KEY_DELETE, 117},
    {"keypad 0", KEY_KP0, 82},
    {"keypad 7", KEY_KP7, 89},
    {"keypad 8", KEY_KP8, 91},
    {"keypad 9", KEY_KP9, 92},
    {"keypad .", KEY_KPDOT, 65},
    {"keypad *", KEY_KPASTERISK, 67},
    {"keypad +", KEY_KPPLUS, 69},
    {"keypad -", KEY_KPMINUS, 78},
    {"keypad /", KEY_KPSLASH, 75},
    {"keypad Enter", KEY_KPENTER, 76},
    {"keypad =", KEY_KPEQUAL, 81},
    {"Num Lock", KEY_NUMLOCK, 71},
};

TEST(VirtualKeyCodes, TranslatesKernelCodesToVirtualKeyCodesAndBack) {
    for (const auto& c : codeCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(VirtualKeyCodes::fromLinuxKeyCode(c.kernel), c.virtualKey);
        // X11 hot keys are grabbed by the same table, read backwards.
        EXPECT_EQ(VirtualKeyCodes::toLinuxKeyCode(c.virtualKey), c.kernel);
    }
    EXPECT_FALSE(VirtualKeyCodes::toLinuxKeyCode(52)) << "a code no key has";
    EXPECT_FALSE(VirtualKeyCodes::toLinuxKeyCode(0xFFFF));
}

TEST(VirtualKeyCodes, ModifiersAreExactlyShiftControlAltSuperCapsLockAndFn) {
    const std::uint16_t modifierKeys[] = {
        KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL,  KEY_RIGHTCTRL, KEY_LEFTALT,
        KEY_RIGHTALT,  KEY_LEFTMETA,   KEY_RIGHTMETA, KEY_CAPSLOCK,  KEY_FN};
    std::set<std::uint16_t> modifiers;
    for (auto kernel : modifierKeys) {
        const auto key = VirtualKeyCodes::fromLinuxKeyCode(kernel);
        ASSERT_TRUE(key);
        modifiers.insert(*key);
    }
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        EXPECT_EQ(VirtualKeyCodes::isModifier(static_cast<std::uint16_t>(code)),
                  modifiers.contains(static_cast<std::uint16_t>(code)))
            << code;
    }
}

TEST(VirtualKeyCodes, LeavesKeysWithoutCounterpartUndelivered) {
    const std::uint16_t unmapped[] = {KEY_RESERVED, KEY_F21,     KEY_MUTE, KEY_VOLUMEUP,
                                      KEY_POWER,    KEY_COMPOSE, BTN_LEFT, BTN_TOUCH,
                                      BTN_SOUTH,    KEY_MAX,     0xFFFF};
    for (auto code : unmapped) {
        EXPECT_FALSE(VirtualKeyCodes::fromLinuxKeyCode(code)) << code;
    }
}

TEST(VirtualKeyCodes, NoTwoKernelCodesShareAVirtualKeyCode) {
    std::set<std::uint16_t> seen;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        if (auto key = VirtualKeyCodes::fromLinuxKeyCode(static_cast<std::uint16_t>(code))) {
            EXPECT_TRUE(seen.insert(*key).second) << "kernel code " << code;
            EXPECT_LT(*key, 128) << "kernel code " << code;
        }
    }
    // 26 letters, 10 digits, 12 punctuation keys, 5 editing keys, 10 modifiers, 20 function keys,
    // 4 arrows, 6 navigation keys and 19 keypad keys.
    EXPECT_EQ(seen.size(), 112u);
}

} // namespace
