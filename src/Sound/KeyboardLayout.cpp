#include "Sound/KeyboardLayout.h"

#include <algorithm>

namespace KeyboardLayout {

const std::vector<KeyboardRow>& rows() {
    using K = KeyboardKey;
    static const std::vector<KeyboardRow> table = {
        {"alpha-1",
         0,
         {K::key(48, 1.5), K::key(12), K::key(13), K::key(14), K::key(15), K::key(17), K::key(16),
          K::key(32), K::key(34), K::key(31), K::key(35), K::key(33), K::key(30), K::key(51, 1.5)}},
        {"alpha-2",
         0,
         {K::key(57, 1.75), K::key(0), K::key(1), K::key(2), K::key(3), K::key(5), K::key(4),
          K::key(38), K::key(40), K::key(37), K::key(41), K::key(39), K::key(36, 2.25)}},
        {"alpha-3",
         0,
         {K::key(56, 2.25), K::key(6), K::key(7), K::key(8), K::key(9), K::key(11), K::key(45),
          K::key(46), K::key(43), K::key(47), K::key(44), K::key(60, 2.75)}},
        {"modifiers",
         0,
         {K::key(59, 1.1), K::key(58, 1.1), K::key(55, 1.1), K::key(49, 9.6), K::key(54, 1.1),
          K::key(61, 1.1)}},
    };
    return table;
}

double rowWidth(const KeyboardRow& row) {
    double units = 0.0;
    for (const auto& key : row.keys) {
        units += key.widthUnits * keyUnitWidth;
    }
    const double gaps =
        row.keys.empty() ? 0.0 : static_cast<double>(row.keys.size() - 1) * keySpacing;
    return row.indentUnits * indentUnitWidth + units + gaps;
}

LayoutSize contentSize(const std::vector<KeyboardRow>& rows) {
    double width = 0.0;
    for (const auto& row : rows) {
        width = std::max(width, rowWidth(row));
    }
    const auto count = static_cast<double>(rows.size());
    const double height = count * rowHeight + std::max(count - 1.0, 0.0) * rowSpacing;
    return {width, height};
}

LayoutSize contentSize() {
    return contentSize(rows());
}

} // namespace KeyboardLayout
