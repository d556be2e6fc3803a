#include "Sound/KeyCodeMapper.h"

#include <array>
#include <optional>

namespace KeyCodeMapper {
namespace {

// Virtual key codes are below 128; the tables are flat arrays indexed by code, so a lookup is one
// bounds check and one load.
constexpr std::size_t tableSize = 128;

constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t keypadEnter = 76;
constexpr std::uint16_t spaceKey = 49;
constexpr std::uint16_t deleteKey = 51;
constexpr std::uint16_t forwardDelete = 117;

constexpr float depth = -0.35f;

struct KeyPlace {
    std::uint16_t keyCode;
    float pan;
    float row;
};

// Left to right within each row: pan steps of 0.05; row 0 is the number and top letter rows,
// 0.5 the home row, 1.0 the bottom letter row.
constexpr KeyPlace keyPlaces[] = {
    {50, 0.00f, 0.0f}, {18, 0.05f, 0.0f}, {19, 0.10f, 0.0f}, {20, 0.15f, 0.0f}, {21, 0.20f, 0.0f},
    {23, 0.25f, 0.0f}, {22, 0.30f, 0.0f}, {26, 0.35f, 0.0f}, {28, 0.40f, 0.0f}, {25, 0.45f, 0.0f},
    {29, 0.50f, 0.0f}, {27, 0.55f, 0.0f}, {24, 0.60f, 0.0f},

    {12, 0.05f, 0.0f}, {13, 0.10f, 0.0f}, {14, 0.15f, 0.0f}, {15, 0.20f, 0.0f}, {17, 0.25f, 0.0f},
    {16, 0.30f, 0.0f}, {32, 0.35f, 0.0f}, {34, 0.40f, 0.0f}, {31, 0.45f, 0.0f}, {35, 0.50f, 0.0f},

    {0, 0.05f, 0.5f},  {1, 0.10f, 0.5f},  {2, 0.15f, 0.5f},  {3, 0.20f, 0.5f},  {5, 0.25f, 0.5f},
    {4, 0.30f, 0.5f},  {38, 0.35f, 0.5f}, {40, 0.40f, 0.5f}, {37, 0.45f, 0.5f},

    {6, 0.05f, 1.0f},  {7, 0.10f, 1.0f},  {8, 0.15f, 1.0f},  {9, 0.20f, 1.0f},  {11, 0.25f, 1.0f},
    {45, 0.30f, 1.0f}, {46, 0.35f, 1.0f},
};

// Right Command, Command, Shift, Caps Lock, Option, Control, Right Shift, Right Option,
// Right Control, Function.
constexpr std::uint16_t modifierCodes[] = {54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

using Flags = std::array<bool, tableSize>;
using FloatMap = std::array<std::optional<float>, tableSize>;

// Each table is built once, on first use; function-local statics make that thread-safe.
const Flags& modifierKeyCodes() {
    static const Flags table = [] {
        Flags flags{};
        for (auto code : modifierCodes) {
            flags[code] = true;
        }
        return flags;
    }();
    return table;
}

const FloatMap& panPositionByKeyCode() {
    static const FloatMap table = [] {
        FloatMap map{};
        for (const auto& place : keyPlaces) {
            map[place.keyCode] = place.pan;
        }
        return map;
    }();
    return table;
}

const FloatMap& rowByKeyCode() {
    static const FloatMap table = [] {
        FloatMap map{};
        for (const auto& place : keyPlaces) {
            map[place.keyCode] = place.row;
        }
        return map;
    }();
    return table;
}

bool isModifier(std::uint16_t keyCode) {
    return keyCode < tableSize && modifierKeyCodes()[keyCode];
}

float yPosition(float row) {
    if (row == 0.0f) {
        return 0.04f;
    }
    if (row == 1.0f) {
        return -0.04f;
    }
    return 0.0f;
}

} // namespace

KeyCategory category(std::uint16_t keyCode) {
    if (keyCode == returnKey || keyCode == keypadEnter) {
        return KeyCategory::enter;
    }
    if (keyCode == spaceKey) {
        return KeyCategory::space;
    }
    if (keyCode == deleteKey || keyCode == forwardDelete) {
        return KeyCategory::backspace;
    }
    if (isModifier(keyCode)) {
        return KeyCategory::modifier;
    }
    return KeyCategory::normal;
}

Point3D spatialPosition(std::uint16_t keyCode) {
    if (keyCode == returnKey || keyCode == keypadEnter) {
        return {0.12f, 0.0f, depth};
    }
    if (keyCode == spaceKey) {
        return {0.0f, -0.04f, depth};
    }
    // The backspace keys sit to the left, mirroring the return keys.
    if (keyCode == deleteKey || keyCode == forwardDelete) {
        return {-0.12f, 0.04f, depth};
    }
    if (isModifier(keyCode)) {
        return {-0.15f, -0.04f, depth};
    }
    if (keyCode < tableSize) {
        if (const auto pan = panPositionByKeyCode()[keyCode]) {
            // Single precision, in this order: centre, double, scale.
            const float centred = *pan - 0.5f;
            const float doubled = centred * 2.0f;
            const float x = doubled * 0.15f;
            const auto row = rowByKeyCode()[keyCode];
            const float y = row ? yPosition(*row) : 0.0f;
            return {x, y, depth};
        }
    }
    return {0.0f, 0.0f, depth};
}

} // namespace KeyCodeMapper
