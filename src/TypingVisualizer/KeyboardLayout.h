#pragma once

#include "TypingVisualizer/KeyboardRow.h"

#include <vector>

// A size in points.
struct LayoutSize {
    double width = 0.0;
    double height = 0.0;

    friend constexpr bool operator==(const LayoutSize&, const LayoutSize&) = default;
};

// The fixed keyboard that the typing visualizer draws: three letter rows and a modifier row.
namespace KeyboardLayout {

inline constexpr double keyUnitWidth = 17.0;
inline constexpr double keySpacing = 3.0;
inline constexpr double indentUnitWidth = 20.0;
inline constexpr double rowHeight = 20.0;
inline constexpr double rowSpacing = 4.0;

const std::vector<KeyboardRow>& rows();

double rowWidth(const KeyboardRow& row);

// The size the drawn keyboard takes for the given rows (the shipped table by default).
LayoutSize contentSize(const std::vector<KeyboardRow>& rows);
LayoutSize contentSize();

} // namespace KeyboardLayout
