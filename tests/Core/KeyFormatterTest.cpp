#include "Core/KeyFormatter.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(KeyFormatter, LabelsOfEveryCode) {
    // Every labelled code; every other code in the range has no label.
    const std::map<std::uint16_t, std::string_view> labels = {
        {36, "\u21a9"}, {76, "\u21a9"}, {48, "\u21e5"}, {51, "\u232b"}, {117, "\u232b"},
        {54, "super"},  {55, "super"},  {56, "\u21e7"}, {60, "\u21e7"}, {57, "\u21ea"},
        {58, "alt"},    {61, "alt"},    {59, "ctrl"},   {62, "ctrl"},   {0, "a"},
        {11, "b"},      {8, "c"},       {2, "d"},       {14, "e"},      {3, "f"},
        {5, "g"},       {4, "h"},       {34, "i"},      {38, "j"},      {40, "k"},
        {37, "l"},      {46, "m"},      {45, "n"},      {31, "o"},      {35, "p"},
        {12, "q"},      {15, "r"},      {1, "s"},       {17, "t"},      {32, "u"},
        {9, "v"},       {13, "w"},      {7, "x"},       {16, "y"},      {6, "z"},
        {24, "="},      {27, "-"},      {30, "]"},      {33, "["},      {39, "'"},
        {41, ";"},      {42, "\\"},     {43, ","},      {44, "/"},      {47, "."},
        {50, "`"},
    };
    for (std::uint32_t code = 0; code < 1024; ++code) {
        const auto keyCode = static_cast<std::uint16_t>(code);
        const auto label = KeyFormatter::visualizerLabel(keyCode);
        const auto expected = labels.find(keyCode);
        if (expected == labels.end()) {
            EXPECT_FALSE(label.has_value()) << code; // Space, Function, digits, F keys, ...
        } else {
            ASSERT_TRUE(label.has_value()) << code;
            EXPECT_EQ(*label, expected->second) << code;
        }
    }
    EXPECT_FALSE(KeyFormatter::visualizerLabel(65535).has_value());
}

} // namespace
