#include "TypingVisualizer/KeyboardLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyboardLayout, ShippedRows) {
    const auto& rows = KeyboardLayout::rows();
    ASSERT_EQ(rows.size(), 4u);
    struct RowCase {
        std::string_view id;
        std::size_t keys;
        double units;
        double width;
        std::uint16_t first;
        std::uint16_t last;
    };
    const RowCase expected[] = {
        {"alpha-1", 14, 15.0, 294.0, 48, 51},
        {"alpha-2", 13, 15.0, 291.0, 57, 36},
        {"alpha-3", 12, 15.0, 288.0, 56, 60},
        {"modifiers", 6, 15.1, 271.7, 59, 61},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.id, expected[i].id);
        EXPECT_EQ(row.indentUnits, 0.0);
        ASSERT_EQ(row.keys.size(), expected[i].keys);
        double units = 0;
        for (const auto& key : row.keys) {
            ASSERT_TRUE(key.keyCode.has_value());
            EXPECT_EQ(key.id, "key-" + std::to_string(*key.keyCode));
            units += key.widthUnits;
        }
        EXPECT_NEAR(units, expected[i].units, 1e-9);
        EXPECT_NEAR(KeyboardLayout::rowWidth(row), expected[i].width, 1e-9);
        EXPECT_EQ(row.keys.front().keyCode, expected[i].first);
        EXPECT_EQ(row.keys.back().keyCode, expected[i].last);
    }
    EXPECT_EQ(rows[0].keys.front().widthUnits, 1.5); // Tab
    EXPECT_EQ(rows[0].keys.back().widthUnits, 1.5);  // Delete
    EXPECT_EQ(rows[3].keys[3].widthUnits, 9.6);      // Space
    EXPECT_EQ(rows[3].keys[3].id, "key-49");
}

TEST(KeyboardLayout, ContentSize) {
    EXPECT_EQ(KeyboardLayout::contentSize(), (LayoutSize{294.0, 92.0}));
    EXPECT_EQ(KeyboardLayout::contentSize({}), (LayoutSize{0.0, 0.0}));

    const KeyboardRow empty{"empty", 1.5, {}};
    EXPECT_EQ(KeyboardLayout::rowWidth(empty), 30.0);
    const KeyboardRow indented{"indented", 1.0, {KeyboardKey::key(0), KeyboardKey::key(1, 2.0)}};
    EXPECT_EQ(KeyboardLayout::rowWidth(indented), 20.0 + 17.0 + 34.0 + 3.0);
    EXPECT_EQ(KeyboardLayout::contentSize({empty, indented}), (LayoutSize{74.0, 44.0}));
    EXPECT_EQ(KeyboardLayout::contentSize({empty}), (LayoutSize{30.0, 20.0}));
}

} // namespace
