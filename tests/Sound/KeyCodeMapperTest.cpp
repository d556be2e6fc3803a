#include "Sound/KeyCodeMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

struct KeyCase {
    std::uint16_t keyCode;
    KeyCategory category;
    float x;
    float y;
};

// Codes, categories and points as the key table gives them (x and y to three decimals).
const KeyCase keyCases[] = {
    {36, KeyCategory::enter, 0.12f, 0.0f},        // Return
    {76, KeyCategory::enter, 0.12f, 0.0f},        // keypad Enter, like Return
    {49, KeyCategory::space, 0.0f, -0.04f},       // Space
    {51, KeyCategory::backspace, -0.12f, 0.04f},  // Delete
    {117, KeyCategory::backspace, -0.12f, 0.04f}, // Forward Delete shares the backspace point
    {54, KeyCategory::modifier, -0.15f, -0.04f},  // Right Command, same point as Command
    {55, KeyCategory::modifier, -0.15f, -0.04f},
    {56, KeyCategory::modifier, -0.15f, -0.04f},
    {57, KeyCategory::modifier, -0.15f, -0.04f}, // Caps Lock
    {58, KeyCategory::modifier, -0.15f, -0.04f},
    {59, KeyCategory::modifier, -0.15f, -0.04f},
    {60, KeyCategory::modifier, -0.15f, -0.04f},
    {61, KeyCategory::modifier, -0.15f, -0.04f},
    {62, KeyCategory::modifier, -0.15f, -0.04f},
    {63, KeyCategory::modifier, -0.15f, -0.04f}, // Function
    {50, KeyCategory::normal, -0.150f, 0.04f},   // `
    {18, KeyCategory::normal, -0.135f, 0.04f},   // 1
    {12, KeyCategory::normal, -0.135f, 0.04f},   // Q shares the height of the number row
    {23, KeyCategory::normal, -0.075f, 0.04f},   // 5
    {29, KeyCategory::normal, 0.0f, 0.04f},      // 0
    {35, KeyCategory::normal, 0.0f, 0.04f},      // P
    {27, KeyCategory::normal, 0.015f, 0.04f},    // -
    {24, KeyCategory::normal, 0.030f, 0.04f},    // =, the rightmost table key
    {0, KeyCategory::normal, -0.135f, 0.0f},     // A
    {40, KeyCategory::normal, -0.030f, 0.0f},    // K
    {37, KeyCategory::normal, -0.015f, 0.0f},    // L
    {6, KeyCategory::normal, -0.135f, -0.04f},   // Z
    {46, KeyCategory::normal, -0.045f, -0.04f},  // M
    {48, KeyCategory::normal, 0.0f, 0.0f},       // Tab: no table entry, straight ahead
    {53, KeyCategory::normal, 0.0f, 0.0f},       // Escape
    {123, KeyCategory::normal, 0.0f, 0.0f},      // arrows
    {126, KeyCategory::normal, 0.0f, 0.0f},
    {122, KeyCategory::normal, 0.0f, 0.0f},   // F1
    {41, KeyCategory::normal, 0.0f, 0.0f},    // ; is in no row table
    {65535, KeyCategory::normal, 0.0f, 0.0f}, // far outside any table
};

TEST(KeyCodeMapper, CategoryAndPositionOfEachKey) {
    for (const auto& c : keyCases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(KeyCodeMapper::category(c.keyCode), c.category);
        const Point3D point = KeyCodeMapper::spatialPosition(c.keyCode);
        EXPECT_NEAR(point.x, c.x, 0.0005f);
        EXPECT_NEAR(point.y, c.y, 0.0005f);
        EXPECT_EQ(point.z, -0.35f);
    }
}

TEST(KeyCodeMapper, TablePositionsAreComputedInSinglePrecision) {
    // K: pan 0.4 -> ((0.4f - 0.5f) * 2) * 0.15f, step by step in float.
    const float pan = 0.4f;
    const float centred = pan - 0.5f;
    const float doubled = centred * 2.0f;
    EXPECT_EQ(KeyCodeMapper::spatialPosition(40).x, doubled * 0.15f);
    // Exact constants, not rounded neighbours.
    EXPECT_EQ(KeyCodeMapper::spatialPosition(36), (Point3D{0.12f, 0.0f, -0.35f}));
    EXPECT_EQ(KeyCodeMapper::spatialPosition(50).x, -0.15f);
    EXPECT_EQ(KeyCodeMapper::spatialPosition(29).x, 0.0f);
}

TEST(KeyCodeMapper, EveryCodeHasOneAnswer) {
    // The whole code space: only the documented special codes leave `normal`, and every point
    // lies on the small keyboard in front of the listener.
    const std::set<std::uint16_t> special = {36, 76, 49, 51, 117, 54, 55, 56,
                                             57, 58, 59, 60, 61,  62, 63};
    int tablePositions = 0;
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        const auto keyCode = static_cast<std::uint16_t>(code);
        if (!special.contains(keyCode)) {
            ASSERT_EQ(KeyCodeMapper::category(keyCode), KeyCategory::normal) << code;
            const Point3D point = KeyCodeMapper::spatialPosition(keyCode);
            ASSERT_GE(point.x, -0.15f);
            ASSERT_LE(point.x, 0.0301f);
            if (point.x != 0.0f || point.y != 0.0f) {
                ++tablePositions;
            }
        }
    }
    // 39 table keys; 0 and P sit at x = 0 but on the top row, so they count too.
    EXPECT_EQ(tablePositions, 39);
}

} // namespace
